#include "network/message_connection/pinned_public_key.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "platform/log/log.h"

namespace kx {
namespace {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr ReadPem(std::string_view text) {
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  if (!bio) return nullptr;
  X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return cert;
}

X509Ptr ReadDer(const std::vector<unsigned char>& der) {
  const unsigned char* p = der.data();
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  // Trailing bytes mean this was something else that happened to start
  // like a certificate.
  if (cert && p != der.data() + der.size()) return nullptr;
  return cert;
}

X509Ptr ReadPkcs12(const std::vector<unsigned char>& der, std::string_view password) {
  const unsigned char* p = der.data();
  PKCS12* bundle = d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
  if (!bundle) return nullptr;
  std::string pass(password);
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  int ok = PKCS12_parse(bundle, pass.c_str(), &key, &cert, &chain);
  PKCS12_free(bundle);
  EVP_PKEY_free(key);
  sk_X509_pop_free(chain, X509_free);
  if (!ok) {
    X509_free(cert);
    return nullptr;
  }
  return X509Ptr(cert);
}

// Base64 with or without line breaks; no value for anything else.
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                 c == '/' || c == '=';
    if (!valid) return std::nullopt;
    compact += c;
  }
  if (compact.empty() || compact.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out(compact.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                          static_cast<int>(compact.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  size_t padding = 0;
  for (auto it = compact.rbegin(); it != compact.rend() && *it == '='; ++it) ++padding;
  if (padding > 2) return std::nullopt;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

X509Ptr ReadBinary(const std::vector<unsigned char>& bytes, std::string_view password) {
  if (bytes.empty()) return nullptr;
  if (X509Ptr cert = ReadDer(bytes)) return cert;
  return ReadPkcs12(bytes, password);
}

X509Ptr ReadCertificate(std::string_view text, std::string_view password) {
  if (text.find("-----BEGIN") != std::string_view::npos) return ReadPem(text);
  if (auto decoded = DecodeBase64(text)) {
    if (X509Ptr cert = ReadBinary(*decoded, password)) return cert;
  }
  return ReadBinary(std::vector<unsigned char>(text.begin(), text.end()), password);
}

int VerifyPinnedKey(X509_STORE_CTX* store, void* arg) {
  const auto* pin = static_cast<const PinnedPublicKey*>(arg);
  X509* peer = X509_STORE_CTX_get0_cert(store);
  if (peer && pin->Matches(peer)) return 1;
  X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  log::Error("[WSMsgConnection] VerifyCertificate - The console's public key does not match the pinned key");
  return 0;
}

}  // namespace

std::string PublicKeyHex(X509* certificate) {
  EVP_PKEY* key = certificate ? X509_get0_pubkey(certificate) : nullptr;
  if (!key) return {};
  unsigned char* der = nullptr;
  int length = i2d_PUBKEY(key, &der);
  if (length <= 0) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(static_cast<size_t>(length) * 2);
  for (int i = 0; i < length; ++i) {
    hex += kDigits[der[i] >> 4];
    hex += kDigits[der[i] & 0xF];
  }
  OPENSSL_free(der);
  return hex;
}

std::optional<PinnedPublicKey> PinnedPublicKey::FromCertificateText(std::string_view text,
                                                                    std::string_view importPassword) {
  X509Ptr cert = ReadCertificate(text, importPassword);
  // The failed attempts leave errors on this thread's queue, where a later
  // TLS call would mistake them for its own.
  ERR_clear_error();
  if (!cert) return std::nullopt;
  std::string hex = PublicKeyHex(cert.get());
  ERR_clear_error();
  if (hex.empty()) return std::nullopt;
  return PinnedPublicKey(std::move(hex));
}

bool PinnedPublicKey::Matches(X509* certificate) const {
  return !hex_.empty() && PublicKeyHex(certificate) == hex_;
}

void PinnedPublicKey::InstallOn(SSL_CTX* context) const {
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(context, &VerifyPinnedKey, const_cast<PinnedPublicKey*>(this));
}

}  // namespace kx
