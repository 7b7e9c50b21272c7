// links: kx_network
// Arbitrary bytes as the frames a console sends once the upgrade succeeded,
// over a real loopback connection: whatever they hold (bad opcodes, lengths,
// masks, fragments, close payloads, invalid UTF-8), the transport ends with
// one close and never crashes.
#include <cstdint>
#include <string>

#include "platform/log/log.h"
#include "ws_loopback_peer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kx::fuzzing::RunAgainstPeer(std::string(reinterpret_cast<const char*>(data), size), /*prefixUpgrade=*/true);
  return 0;
}
