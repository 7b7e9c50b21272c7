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

// The bundle sets how many rounds each of its key derivations runs; a
// hostile one could ask for billions and hold the connecting thread for
// hours. Bundles made by the usual tools ask for a few thousand.
constexpr long kMaxPkcs12Iterations = 1'000'000;

bool IterationsAllowed(const ASN1_INTEGER* iterations) {
  if (!iterations) return true;  // absent: one round
  const long n = ASN1_INTEGER_get(iterations);
  return n >= 1 && n <= kMaxPkcs12Iterations;
}

// A password-based encryption: PKCS#12's own (one PBEPARAM) or PBES2, whose
// PBKDF2 carries the rounds (scrypt is bounded by OpenSSL's memory limit).
bool EncryptionAllowed(const X509_ALGOR* algorithm) {
  if (!algorithm || !algorithm->parameter) return false;
  if (OBJ_obj2nid(algorithm->algorithm) != NID_pbes2) {
    auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter));
    const bool ok = pbe && IterationsAllowed(pbe->iter);
    PBEPARAM_free(pbe);
    return ok;
  }
  auto* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter));
  bool ok = pbe2 && pbe2->keyfunc;
  if (ok && OBJ_obj2nid(pbe2->keyfunc->algorithm) == NID_id_pbkdf2) {
    auto* kdf = pbe2->keyfunc->parameter ? static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(
                                               ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter))
                                         : nullptr;
    ok = kdf && IterationsAllowed(kdf->iter);
    PBKDF2PARAM_free(kdf);
  }
  PBE2PARAM_free(pbe2);
  return ok;
}

struct BagsFree {
  void operator()(STACK_OF(PKCS12_SAFEBAG) * bags) const { sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free); }
};
using BagsPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), BagsFree>;

// The certificate bags, nested ones included; the one carrying a local key
// id (the bundle's own certificate, not a chain member) goes to `own`.
void CollectCertificates(const STACK_OF(PKCS12_SAFEBAG) * bags, int depth, X509Ptr& own, X509Ptr& first) {
  if (depth > 3) return;
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
    const int type = PKCS12_SAFEBAG_get_nid(bag);
    if (type == NID_safeContentsBag) {
      CollectCertificates(PKCS12_SAFEBAG_get0_safes(bag), depth + 1, own, first);
    } else if (type == NID_certBag && PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
      X509Ptr cert(PKCS12_SAFEBAG_get1_cert(bag));
      if (!cert) continue;
      if (!own && PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID)) {
        own = std::move(cert);
      } else if (!first) {
        first = std::move(cert);
      }
    }
  }
}

// Only the certificate is wanted, so the key bags stay sealed; the MAC and
// each encrypted part are opened only when their rounds are within bounds.
X509Ptr ReadPkcs12(const std::vector<unsigned char>& der, std::string_view password) {
  const unsigned char* p = der.data();
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> bundle(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())),
                                                         &PKCS12_free);
  if (!bundle) return nullptr;
  const std::string pass(password);
  const int passLength = static_cast<int>(pass.size());
  if (PKCS12_mac_present(bundle.get())) {
    const ASN1_INTEGER* iterations = nullptr;
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, bundle.get());
    if (!IterationsAllowed(iterations)) {
      log::Error("[WSMsgConnection] ReadCertificate - The certificate bundle asks for too many key rounds");
      return nullptr;
    }
    if (!PKCS12_verify_mac(bundle.get(), pass.c_str(), passLength)) return nullptr;
  }
  std::unique_ptr<STACK_OF(PKCS7), void (*)(STACK_OF(PKCS7)*)> parts(
      PKCS12_unpack_authsafes(bundle.get()), [](STACK_OF(PKCS7) * s) { sk_PKCS7_pop_free(s, PKCS7_free); });
  if (!parts) return nullptr;
  X509Ptr own;
  X509Ptr first;
  for (int i = 0; i < sk_PKCS7_num(parts.get()); ++i) {
    PKCS7* part = sk_PKCS7_value(parts.get(), i);
    BagsPtr bags;
    const int type = OBJ_obj2nid(part->type);
    if (type == NID_pkcs7_data) {
      bags.reset(PKCS12_unpack_p7data(part));
    } else if (type == NID_pkcs7_encrypted) {
      const X509_ALGOR* encryption =
          part->d.encrypted && part->d.encrypted->enc_data ? part->d.encrypted->enc_data->algorithm : nullptr;
      if (!EncryptionAllowed(encryption)) {
        log::Error("[WSMsgConnection] ReadCertificate - The certificate bundle asks for too many key rounds");
        return nullptr;
      }
      bags.reset(PKCS12_unpack_p7encdata(part, pass.c_str(), passLength));
    }
    if (bags) CollectCertificates(bags.get(), 0, own, first);
  }
  return own ? std::move(own) : std::move(first);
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
