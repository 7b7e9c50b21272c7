// A transport event on its way from a network thread to the frame thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "json/json.h"
#include "network/message_connection/close_event_args.h"
#include "network/message_connection/heartbeat_event_args.h"
#include "network/message_connection/receive_window.h"

namespace kx {

// Error exists for completeness of the set; the transport reports every
// failure as a close, so it is never queued.
enum class WSEventType : int32_t { Open = 0, Message = 1, Close = 2, Punch = 3, Error = 4, Heartbeat = 5 };

struct WSEvent {
  WSEvent() = default;
  WSEvent(WSEventType eventType, LightJSON::JSONPtr document, size_t messageBytes = 0,
          std::shared_ptr<ReceiveWindow> messageWindow = nullptr)
      : type(eventType), message(std::move(document)), bytes(messageBytes), window(std::move(messageWindow)) {}

  WSEventType type = WSEventType::Open;
  // Message: the received document (no value when the text was not JSON);
  // Close: {"code", "reason"}; Punch: {"port", "consoleIP"}; Open: none.
  LightJSON::JSONPtr message;
  // Message: the received text's length, counted out of `window` (when the
  // connection has one) once the message is handled.
  size_t bytes = 0;
  std::shared_ptr<ReceiveWindow> window;
  // Close: what the transport knows of the cause.
  CloseCause cause;
  // Heartbeat: the answered ping.
  HeartbeatEventArgs heartbeat;
};

}  // namespace kx
