// Checks the certificate a console presents when the phone downloads images
// from it: accepted exactly when its public key is the key of the
// certificate the console sent at pairing. Chain, host name and dates are
// not checked: consoles sign their own certificates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "network/message_connection/pinned_public_key.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;

namespace kx::ResourceLoading {

class ConsoleCertificateHandler {
 public:
  // `certificateText` as sent at pairing (PEM, base64 DER, or a PKCS#12
  // bundle opened with `importPassword`). Empty or unreadable text gives a
  // handler that accepts no certificate.
  ConsoleCertificateHandler(std::string_view certificateText, std::string_view importPassword);

  bool HasCertificate() const { return pin_.has_value(); }
  // Public keys compared as hexadecimal text, ignoring case.
  bool ValidateCertificate(X509* presented) const;
  // Puts the check in place of the context's certificate verification. This
  // object must outlive the context.
  void InstallOn(SSL_CTX* context) const;

 private:
  std::optional<PinnedPublicKey> pin_;
};

}  // namespace kx::ResourceLoading
