// links: kx_network
// Arbitrary text as the console's certificate, as a descriptor or a pairing
// answer carries it: PEM, base64 or raw DER, or a PKCS#12 bundle. Reading
// either gives no key or the key as lower-case hex of whole bytes, and the
// same text gives the same key twice (no error left on OpenSSL's queue
// changes a later reading).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "network/message_connection/pinned_public_key.h"
#include "platform/build_settings.h"
#include "platform/log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto pin = kx::PinnedPublicKey::FromCertificateText(text, kx::build::KX_CERT_IMPORT_PASSWORD);
  auto again = kx::PinnedPublicKey::FromCertificateText(text, kx::build::KX_CERT_IMPORT_PASSWORD);
  if (pin.has_value() != again.has_value()) std::abort();
  if (!pin) return 0;
  const std::string& hex = pin->Hex();
  if (hex.empty() || hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) std::abort();
  if (again->Hex() != hex) std::abort();
  return 0;
}
