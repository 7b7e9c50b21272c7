// The console's pinned certificate reduced to what the phone checks: its
// public key. A peer is trusted exactly when its certificate carries the same
// key; its chain and host name play no part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;

namespace kx {

class PinnedPublicKey {
 public:
  // Accepts the certificate as PEM, as DER in base64 without armour or raw,
  // or as a PKCS#12 bundle (raw or base64) opened with `importPassword`.
  // No value when none of these reads.
  static std::optional<PinnedPublicKey> FromCertificateText(std::string_view text, std::string_view importPassword);

  explicit PinnedPublicKey(std::string publicKeyHex) : hex_(std::move(publicKeyHex)) {}

  // Lower-case hex of the DER SubjectPublicKeyInfo.
  const std::string& Hex() const { return hex_; }
  bool Matches(X509* certificate) const;

  // Replaces the context's certificate verification by the key comparison.
  // This object must outlive the context.
  void InstallOn(SSL_CTX* context) const;

 private:
  std::string hex_;
};

// Lower-case hex of the certificate's DER SubjectPublicKeyInfo; empty when
// the certificate has no readable key.
std::string PublicKeyHex(X509* certificate);

}  // namespace kx
