// One received message: its parsed document, or no value when the text was
// not JSON.
#pragma once

#include <cstddef>
#include <utility>

#include "json/json.h"

namespace kx {

struct JSONMessageEventArgs {
  JSONMessageEventArgs() = default;
  explicit JSONMessageEventArgs(LightJSON::JSONPtr data, size_t size = 0) : Data(std::move(data)), Size(size) {}

  LightJSON::JSONPtr Data;
  // Length of the received text in bytes.
  size_t Size = 0;
};

}  // namespace kx
