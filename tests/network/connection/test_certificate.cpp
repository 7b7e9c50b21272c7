/*
 * Makes a P-256 key and an X.509 certificate signed with that same key, then writes the pair out
 * as PEM, DER, PKCS#12 and base64 strings. Generate finishes and signs the certificate before the
 * first export, because each export has to carry the signature. Check turns a failed OpenSSL
 * result into an exception, so a test stops there and not at some later handshake. The caller gets
 * plain strings and owns no OpenSSL object.
 */
#include "network/connection/test_certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <vector>

namespace kx::testing {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

std::string Base64(const std::string& bytes) {
  // EVP_EncodeBlock writes four characters for each started group of three bytes and then a NUL: 4
  // bytes give 8 characters, so the buffer needs 9. The returned length leaves the NUL out.
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

TestCertificate TestCertificate::Generate(const std::string& pkcs12Password) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  Check(key != nullptr, "key");
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starting an hour in the past keeps the certificate valid for a peer whose clock runs slightly
  // behind.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                             0);
  X509_set_issuer_name(cert, name);
  // Extensions are part of the signed data, so this must come before X509_sign.
  AddExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  Check(X509_sign(cert, key, EVP_sha256()) > 0, "sign");

  TestCertificate result;
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  result.certificatePem = BioText(bio);
  BIO_free(bio);
  bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  result.privateKeyPem = BioText(bio);
  BIO_free(bio);

  unsigned char* der = nullptr;
  int n = i2d_X509(cert, &der);
  Check(n > 0, "der");
  result.certificateDer.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  result.certificateBase64 = Base64(result.certificateDer);

  PKCS12* bundle = PKCS12_create(pkcs12Password.c_str(), "console", key, cert, nullptr, 0, 0, 0, 0, 0);
  Check(bundle != nullptr, "pkcs12");
  // With a null pointer i2d allocates the buffer itself; a leftover address would make it write
  // into the memory just freed.
  der = nullptr;
  n = i2d_PKCS12(bundle, &der);
  Check(n > 0, "pkcs12 der");
  result.pkcs12Der.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  result.pkcs12Base64 = Base64(result.pkcs12Der);
  PKCS12_free(bundle);

  X509_free(cert);
  EVP_PKEY_free(key);
  return result;
}

}  // namespace kx::testing
