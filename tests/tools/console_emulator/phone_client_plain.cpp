/*
 * Builds the client without TLS and opens it at once; callers read the outcome from Upgrade().
 */
#include "phone_client_transport.h"

namespace kx::console_emulator::test {

std::unique_ptr<PhoneClient> OpenPlainClient(uint16_t port, int nativeSocket, const ClientOptions& options) {
  auto client = std::make_unique<client_detail::Client<false>>(options);
  client->Open(port, nativeSocket);
  return client;
}

}  // namespace kx::console_emulator::test
