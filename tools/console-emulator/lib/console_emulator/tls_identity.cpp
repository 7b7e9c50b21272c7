/*
 * Supplies a certificate and private key as PEM text, either freshly generated or read from two
 * files. Generation creates a key, fills in a certificate, signs it with that same key and encodes
 * both through memory BIOs. Loading passes the file contents on unparsed. Both ways report failure
 * as an empty optional with a message in *error, so the error pointer must not be null. OpenSSL
 * objects sit in owning pointers, which lets the early returns free whatever was built so far.
 */
#include "console_emulator/tls_identity.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace kx::console_emulator {

namespace {

// The free function is part of the type, so the deleter holds no state and can be
// default-constructed.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

// Takes the oldest entry of OpenSSL's error queue and clears the rest, so that a later failure
// isn't explained by a leftover error.
std::string OpenSslError(const std::string& what) {
  unsigned long code = ERR_get_error();
  char text[256] = "unknown error";
  if (code) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return what + ": " + text;
}

// The BIO keeps ownership of the bytes and they aren't NUL-terminated, hence the copy by length.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// The certificate is given as both issuer and subject, as it is self-signed. X509_add_ext stores a
// copy, so ext still frees its own.
bool AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  // An empty file sets the fail bit on text, not on the input, and so yields an empty string and
  // true.
  text << in.rdbuf();
  *out = text.str();
  return true;
}

}  // namespace

std::optional<TlsIdentity> MakeSelfSignedIdentity(const std::vector<std::string>& ipAddresses, std::string* error) {
  PKey key(EVP_EC_gen("P-256"));
  if (!key) {
    *error = OpenSslError("key generation failed");
    return std::nullopt;
  }
  Cert cert(X509_new());
  if (!cert) {
    *error = OpenSslError("certificate allocation failed");
    return std::nullopt;
  }
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) {
    *error = OpenSslError("no random serial number");
    return std::nullopt;
  }
  // With the top bit set, DER would need a leading zero byte; 0xff becomes 0x7f and the number
  // stays within 16 bytes.
  serial[0] &= 0x7f;  // a positive number
  std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  // The version field counts from zero, so 2 means X.509 v3, which extensions require. After the
  // first failure the chain skips the remaining calls.
  bool ok = bn && X509_set_version(cert.get(), 2) == 1 &&
            BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())) != nullptr &&
            X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600) != nullptr &&
            X509_set_pubkey(cert.get(), key.get()) == 1;
  X509_NAME* name = X509_get_subject_name(cert.get());
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>("kx-console-emulator"), -1, -1, 0) == 1 &&
       X509_set_issuer_name(cert.get(), name) == 1;
  std::string san = "DNS:localhost";
  for (const std::string& ip : ipAddresses) san += ",IP:" + ip;
  // Signing comes last because the signature covers the names, dates and extensions set before it.
  ok = ok && AddExtension(cert.get(), NID_subject_alt_name, san) &&
       AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
       AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
       X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  if (!ok) {
    *error = OpenSslError("certificate construction failed");
    return std::nullopt;
  }
  Bio certBio(BIO_new(BIO_s_mem()));
  Bio keyBio(BIO_new(BIO_s_mem()));
  if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    *error = OpenSslError("PEM encoding failed");
    return std::nullopt;
  }
  return TlsIdentity{BioText(certBio.get()), BioText(keyBio.get())};
}

std::optional<TlsIdentity> LoadTlsIdentity(const std::string& certFile, const std::string& keyFile,
                                           std::string* error) {
  TlsIdentity identity;
  if (!ReadFile(certFile, &identity.certificatePem)) {
    *error = "cannot read the certificate " + certFile;
    return std::nullopt;
  }
  if (!ReadFile(keyFile, &identity.privateKeyPem)) {
    *error = "cannot read the key " + keyFile;
    return std::nullopt;
  }
  return identity;
}

}  // namespace kx::console_emulator
