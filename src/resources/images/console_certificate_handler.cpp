/*
 * Accepts a TLS peer by comparing its public key with the one pinned from a certificate text.
 * InstallOn registers a callback that OpenSSL runs during the handshake, and the callback leaves
 * the decision to ValidateCertificate.
 */
#include "resources/images/console_certificate_handler.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cctype>

#include "platform/log/log.h"

namespace kx::ResourceLoading {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, hence the casts to unsigned char.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int VerifyConsoleCertificate(X509_STORE_CTX* store, void* arg) {
  const auto* handler = static_cast<const ConsoleCertificateHandler*>(arg);
  X509* presented = X509_STORE_CTX_get0_cert(store);
  if (handler->ValidateCertificate(presented)) return 1;
  X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  log::Error("[ConsoleCertificateHandler] ValidateCertificate - The console's public key does not match");
  return 0;
}

}  // namespace

ConsoleCertificateHandler::ConsoleCertificateHandler(std::string_view certificateText, std::string_view importPassword) {
  if (certificateText.empty()) return;
  pin_ = PinnedPublicKey::FromCertificateText(certificateText, importPassword);
  if (!pin_) log::Error("[ConsoleCertificateHandler] Import - The console certificate cannot be read");
}

bool ConsoleCertificateHandler::ValidateCertificate(X509* presented) const {
  // Without a pin, because the text was empty or unreadable, every certificate is refused.
  if (!pin_ || !presented) return false;
  const std::string key = PublicKeyHex(presented);
  return !key.empty() && EqualIgnoringCase(key, pin_->Hex());
}

void ConsoleCertificateHandler::InstallOn(SSL_CTX* context) const {
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // This callback replaces OpenSSL's own chain verification, so the key comparison alone decides.
  // The context keeps a plain pointer to the handler, which must stay alive and in place while
  // handshakes can run.
  SSL_CTX_set_cert_verify_callback(context, &VerifyConsoleCertificate, const_cast<ConsoleCertificateHandler*>(this));
}

}  // namespace kx::ResourceLoading
