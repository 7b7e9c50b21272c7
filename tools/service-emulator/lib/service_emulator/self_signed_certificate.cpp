/*
 * Creates a fresh P-256 key and a certificate signed with that same key, and returns both as PEM
 * text held in memory. The certificate is filled in field by field, with `ok` skipping the
 * remaining steps after the first failure, and is signed last. OpenSSL objects sit in owning
 * pointers, so each early return releases them.
 */
#include "service_emulator/self_signed_certificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace kx::service_emulator {

namespace {

// One deleter serves the four OpenSSL types; the pointer's type picks the matching free function.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};

// ERR_get_error takes the oldest entry off the thread's error queue; with an empty queue the text
// is just `what`.
std::string LastError(const char* what) {
  unsigned long code = ERR_get_error();
  char text[256] = {0};
  if (code != 0) ERR_error_string_n(code, text, sizeof(text));
  return std::string(what) + (code != 0 ? std::string(": ") + text : std::string());
}

// The data pointer leads into the BIO's own buffer, so the text is copied out before the BIO is
// freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject, as fits a self-signed one.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  // X509_add_ext stores a copy, so `ext` still frees its own object; -1 appends at the end.
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

}  // namespace

std::optional<CertificatePair> MakeSelfSignedCertificate(std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  std::unique_ptr<EVP_PKEY, Free> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) {
    *error = LastError("key generation failed");
    return std::nullopt;
  }
  std::unique_ptr<X509, Free> cert(X509_new());
  if (!cert) {
    *error = LastError("X509_new failed");
    return std::nullopt;
  }
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof(serial)) != 1) {
    *error = LastError("no random serial");
    return std::nullopt;
  }
  // The top bit is the sign in the ASN.1 encoding; clearing it turns a first byte of 0xFF into
  // 0x7F.
  serial[0] &= 0x7F;  // a positive serial number
  BIGNUM* serialNumber = BN_bin2bn(serial, sizeof(serial), nullptr);
  bool ok = serialNumber && BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(cert.get())) != nullptr;
  BN_free(serialNumber);
  // Versions count from zero, so 2 means X.509 v3, which extensions require.
  ok = ok && X509_set_version(cert.get(), 2) == 1;
  // Starting an hour in the past tolerates a client clock that runs somewhat behind; the end lies
  // 30 days ahead.
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr;
  ok = ok && X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600) != nullptr;
  ok = ok && X509_set_pubkey(cert.get(), key.get()) == 1;
  // This pointer belongs to the certificate and must not be freed here.
  X509_NAME* name = X509_get_subject_name(cert.get());
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>("kx-service-emulator"), -1, -1,
                                        0) == 1;
  ok = ok && X509_set_issuer_name(cert.get(), name) == 1;
  ok = ok && AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  ok = ok && AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  ok = ok && AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  ok = ok && AddExtension(cert.get(), NID_ext_key_usage, "serverAuth");
  // "hash" is computed from the certificate's public key, so X509_set_pubkey has to come earlier.
  ok = ok && AddExtension(cert.get(), NID_subject_key_identifier, "hash");
  // The signature covers all fields above, so any later change would invalidate it. X509_sign
  // returns the signature's size, hence the test for more than zero.
  ok = ok && X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  if (!ok) {
    *error = LastError("certificate construction failed");
    return std::nullopt;
  }
  std::unique_ptr<BIO, Free> certBio(BIO_new(BIO_s_mem()));
  std::unique_ptr<BIO, Free> keyBio(BIO_new(BIO_s_mem()));
  if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    *error = LastError("PEM encoding failed");
    return std::nullopt;
  }
  return CertificatePair{BioText(certBio.get()), BioText(keyBio.get())};
}

}  // namespace kx::service_emulator
