// Loopback ports for tests whose port must be known before the socket that
// uses it is opened (a phone's answer port that a peer is told in advance).
//
// A port the system hands out for port 0 and that is then closed can be
// handed to another test running in parallel before it is bound again. The
// ports given here come instead from below the system's ephemeral range,
// from a block of its own for each test process (tests run one per process),
// and each is checked free just before it is returned.
#pragma once

#include <cstdint>

namespace kx::testing {

// SOCK_DGRAM or SOCK_STREAM. Never the same port twice in one process.
uint16_t ReserveLoopbackPort(int socketType);

}  // namespace kx::testing
