/*
 * Checks which presented certificates a console certificate handler accepts, given stored text
 * that is either PEM or a password-locked PKCS#12 bundle in base64. Fresh identities are generated
 * on each run, one for the console and one for a stranger, and both stored forms are derived from
 * them. Each case builds its own handler and compares whether a certificate was read, whether the
 * console's is accepted, and what was logged.
 */
#include "resources/images/console_certificate_handler.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "platform/log/log.h"
#include "resources/images/server/test_image_server.h"

namespace kx::ResourceLoading {
namespace {
using testing::TestIdentity;

struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The BIO reads straight from `pem` without copying it, so the string must stay alive until
// BIO_free. Text that does not parse gives a null pointer.
X509Ptr ReadPem(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return X509Ptr(cert);
}

// The identity as a base64 PKCS#12 bundle locked with `password`, the form
// some consoles send at pairing.
std::string Pkcs12Base64(const TestIdentity& identity, const std::string& password) {
  X509Ptr cert = ReadPem(identity.certificatePem);
  BIO* keyBio = BIO_new_mem_buf(identity.privateKeyPem.data(), static_cast<int>(identity.privateKeyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(keyBio);
  // The zeros choose OpenSSL's default encryption, iteration counts and key type. The bundle takes
  // its own references, so key and certificate can be freed afterwards.
  PKCS12* bundle = PKCS12_create(password.c_str(), "console", key, cert.get(), nullptr, 0, 0, 0, 0, 0);
  EVP_PKEY_free(key);
  unsigned char* der = nullptr;
  // With `der` null, OpenSSL allocates the buffer itself, and it has to be released with
  // OPENSSL_free.
  const int length = i2d_PKCS12(bundle, &der);
  PKCS12_free(bundle);
  // Base64 writes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a terminating
  // zero. Ten bytes need 16 + 1 = 17; the resize below then drops the zero.
  std::string encoded(static_cast<size_t>(4 * ((length + 2) / 3)) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), der, length);
  OPENSSL_free(der);
  encoded.resize(static_cast<size_t>(written));
  return encoded;
}

TEST(ConsoleCertificateHandler, AcceptsExactlyTheKeyOfTheStoredCertificate) {
  const TestIdentity console = TestIdentity::Generate();
  const TestIdentity stranger = TestIdentity::Generate();
  const X509Ptr presented = ReadPem(console.certificatePem);
  const std::string password = "PAIRINGSECRETX";
  // `hasCertificate` and `accepted` differ only for the stranger's key: it is read without trouble
  // but does not match the certificate presented.
  struct Case {
    const char* name;
    std::string text;
    std::string password;
    bool hasCertificate;
    bool accepted;
  } cases[] = {
      {"same certificate", console.certificatePem, password, true, true},
      {"bundle with the import password", Pkcs12Base64(console, password), password, true, true},
      {"bundle with another password", Pkcs12Base64(console, password), "WRONGPASSWORDX", false, false},
      {"another key", stranger.certificatePem, password, true, false},
      {"empty text", "", password, false, false},
      {"unreadable text", "not a certificate", password, false, false},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps one case's log line from counting for the next.
    log::LogCapture capture;
    ConsoleCertificateHandler handler(c.text, c.password);
    EXPECT_EQ(handler.HasCertificate(), c.hasCertificate) << c.name;
    EXPECT_EQ(handler.ValidateCertificate(presented.get()), c.accepted) << c.name;
    EXPECT_FALSE(handler.ValidateCertificate(nullptr)) << c.name;
    // Only text that was given and cannot be read is worth a line.
    EXPECT_EQ(capture.Contains("The console certificate cannot be read"), !c.text.empty() && !c.hasCertificate)
        << c.name;
  }
}

}  // namespace
}  // namespace kx::ResourceLoading
