// A transport event on its way from a network thread to the frame thread.
#pragma once

#include <cstdint>

#include "json/json.h"

namespace kx {

// Error exists for completeness of the set; the transport reports every
// failure as a close, so it is never queued.
enum class WSEventType : int32_t { Open = 0, Message = 1, Close = 2, Punch = 3, Error = 4 };

struct WSEvent {
  WSEventType type = WSEventType::Open;
  // Message: the received document (no value when the text was not JSON);
  // Close: {"code", "reason"}; Punch: {"port", "consoleIP"}; Open: none.
  LightJSON::JSONPtr message;
};

}  // namespace kx
