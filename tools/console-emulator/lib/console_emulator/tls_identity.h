// The certificate and key the emulator serves wss with: made at start
// (self-signed, for loopback) or read from PEM files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kx::console_emulator {

struct TlsIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

// A P-256 key and a certificate valid from an hour ago for 30 days, naming
// localhost and each of `ipAddresses` as subject alternative names.
std::optional<TlsIdentity> MakeSelfSignedIdentity(const std::vector<std::string>& ipAddresses, std::string* error);

std::optional<TlsIdentity> LoadTlsIdentity(const std::string& certFile, const std::string& keyFile,
                                           std::string* error);

}  // namespace kx::console_emulator
