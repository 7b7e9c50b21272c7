// A throw-away certificate for serving HTTPS on loopback: made at start, for
// 127.0.0.1 and localhost, and handed to the phone as the one to trust.
#pragma once

#include <optional>
#include <string>

namespace kx::service_emulator {

struct CertificatePair {
  std::string certificatePem;
  std::string privateKeyPem;
};

std::optional<CertificatePair> MakeSelfSignedCertificate(std::string* error);

}  // namespace kx::service_emulator
