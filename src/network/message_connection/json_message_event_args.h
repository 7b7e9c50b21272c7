// One received message: its parsed document, or no value when the text was
// not JSON.
#pragma once

#include "json/json.h"

namespace kx {

struct JSONMessageEventArgs {
  LightJSON::JSONPtr Data;
};

}  // namespace kx
