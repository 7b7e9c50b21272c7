// links: kx_network
// Arbitrary bytes as the console's answer to the phone's upgrade request,
// over a real loopback connection: the transport must end with one close
// and never crash, whatever the status line, headers or body.
#include <cstdint>
#include <string>

#include "platform/log/log.h"
#include "ws_loopback_peer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kx::fuzzing::RunAgainstPeer(std::string(reinterpret_cast<const char*>(data), size), /*prefixUpgrade=*/false);
  return 0;
}
