// Where the console session stands.
#pragma once

#include <cstdint>

namespace kx {

enum class ConnectionState : int32_t { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3 };

const char* ToString(ConnectionState state);

}  // namespace kx
