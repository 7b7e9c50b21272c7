/*
 * Names the connection states as constant strings that callers need not free.
 */
#include "network/session/connection_state.h"

namespace kx {

const char* ToString(ConnectionState state) {
  switch (state) {
    case ConnectionState::Disconnected: return "Disconnected";
    case ConnectionState::Connecting: return "Connecting";
    case ConnectionState::Connected: return "Connected";
    case ConnectionState::Disconnecting: return "Disconnecting";
  }
  // Reached only by a number cast to the enum outside its four values.
  return "Unknown";
}

}  // namespace kx
