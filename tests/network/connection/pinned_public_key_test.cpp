#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <climits>
#include <functional>

#include "network/connection/test_certificate.h"
#include "network/message_connection/pinned_public_key.h"
#include "platform/build_settings.h"

namespace kx {
namespace {

using testing::TestCertificate;

std::string HexOfPem(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  std::string hex = PublicKeyHex(cert);
  X509_free(cert);
  return hex;
}

// A PKCS#12 bundle of the certificate and key, changed by `edit` before it is
// written out.
std::string Bundle(const TestCertificate& source, const std::function<void(PKCS12*)>& edit, bool withKey = true) {
  BIO* bio = BIO_new_mem_buf(source.certificatePem.data(), static_cast<int>(source.certificatePem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  bio = BIO_new_mem_buf(source.privateKeyPem.data(), static_cast<int>(source.privateKeyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  PKCS12* bundle =
      PKCS12_create(build::KX_CERT_IMPORT_PASSWORD, "console", withKey ? key : nullptr, cert, nullptr, 0, 0, 0, 0, 0);
  edit(bundle);
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(bundle, &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n > 0 ? n : 0));
  OPENSSL_free(der);
  PKCS12_free(bundle);
  EVP_PKEY_free(key);
  X509_free(cert);
  return out;
}

class PinnedPublicKeyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cert_ = new TestCertificate(TestCertificate::Generate(build::KX_CERT_IMPORT_PASSWORD));
    other_ = new TestCertificate(TestCertificate::Generate(build::KX_CERT_IMPORT_PASSWORD));
  }
  static void TearDownTestSuite() {
    delete cert_;
    delete other_;
  }
  static TestCertificate* cert_;
  static TestCertificate* other_;
};
TestCertificate* PinnedPublicKeyTest::cert_ = nullptr;
TestCertificate* PinnedPublicKeyTest::other_ = nullptr;

TEST_F(PinnedPublicKeyTest, EveryFormOfTheCertificateGivesItsPublicKey) {
  const std::string expected = HexOfPem(cert_->certificatePem);
  ASSERT_FALSE(expected.empty());
  // DER SubjectPublicKeyInfo of a P-256 key, in lower-case hex.
  EXPECT_EQ(expected.size(), 91u * 2);
  EXPECT_EQ(expected.find_first_not_of("0123456789abcdef"), std::string::npos);

  std::string wrappedBase64;
  for (size_t i = 0; i < cert_->certificateBase64.size(); i += 64)
    wrappedBase64 += cert_->certificateBase64.substr(i, 64) + "\r\n";

  const struct {
    const char* form;
    std::string text;
  } forms[] = {
      {"PEM", cert_->certificatePem},
      {"base64 DER", cert_->certificateBase64},
      {"base64 DER with line breaks", wrappedBase64},
      {"raw DER", cert_->certificateDer},
      {"PKCS#12", cert_->pkcs12Der},
      {"base64 PKCS#12", cert_->pkcs12Base64},
  };
  for (const auto& f : forms) {
    auto pin = PinnedPublicKey::FromCertificateText(f.text, build::KX_CERT_IMPORT_PASSWORD);
    ASSERT_TRUE(pin.has_value()) << f.form;
    EXPECT_EQ(pin->Hex(), expected) << f.form;
  }
  EXPECT_NE(HexOfPem(other_->certificatePem), expected);
}

TEST_F(PinnedPublicKeyTest, UnreadableTextGivesNoKey) {
  const std::string truncatedPem = cert_->certificatePem.substr(0, cert_->certificatePem.size() / 2);
  const std::string cases[] = {
      "not a certificate",
      "QUJDRA==",  // base64 of something that is no certificate
      truncatedPem,
      cert_->certificateBase64.substr(0, 40),
  };
  for (const auto& text : cases)
    EXPECT_FALSE(PinnedPublicKey::FromCertificateText(text, build::KX_CERT_IMPORT_PASSWORD).has_value()) << text;
  // A bundle opens only with the import password.
  EXPECT_FALSE(PinnedPublicKey::FromCertificateText(cert_->pkcs12Base64, "another-passwd").has_value());
}

// A bundle from the network could ask for billions of key rounds and hold the
// connecting thread for hours; such a bundle is refused before any round runs
// (without that check these cases would run into the test's time limit).
TEST_F(PinnedPublicKeyTest, BundlesAskingForTooManyKeyRoundsAreRefused) {
  const std::string macRounds = Bundle(*cert_, [](PKCS12* bundle) {
    const ASN1_INTEGER* rounds = nullptr;
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &rounds, bundle);
    ASSERT_NE(rounds, nullptr);
    ASN1_INTEGER_set(const_cast<ASN1_INTEGER*>(rounds), INT_MAX);
  });
  const std::string partRounds = Bundle(*cert_, [](PKCS12* bundle) {
    STACK_OF(PKCS7)* parts = PKCS12_unpack_authsafes(bundle);
    ASSERT_NE(parts, nullptr);
    int encrypted = 0;
    for (int i = 0; i < sk_PKCS7_num(parts); ++i) {
      PKCS7* part = sk_PKCS7_value(parts, i);
      if (OBJ_obj2nid(part->type) != NID_pkcs7_encrypted) continue;
      X509_ALGOR_free(part->d.encrypted->enc_data->algorithm);
      part->d.encrypted->enc_data->algorithm =
          PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), INT_MAX, nullptr, 0, nullptr, NID_hmacWithSHA256);
      ++encrypted;
    }
    ASSERT_EQ(encrypted, 1) << "the certificate travels in an encrypted part";
    PKCS12_pack_authsafes(bundle, parts);
    sk_PKCS7_pop_free(parts, PKCS7_free);
    // A valid MAC of ordinary rounds, so only the encrypted part is at fault.
    ASSERT_EQ(PKCS12_set_mac(bundle, build::KX_CERT_IMPORT_PASSWORD, -1, nullptr, 0, 2048, nullptr), 1);
  });
  EXPECT_FALSE(PinnedPublicKey::FromCertificateText(macRounds, build::KX_CERT_IMPORT_PASSWORD).has_value());
  EXPECT_FALSE(PinnedPublicKey::FromCertificateText(partRounds, build::KX_CERT_IMPORT_PASSWORD).has_value());
  // The same bundle with the rounds it was made with still reads, and so
  // does one that carries the certificate without its key.
  const std::string expected = HexOfPem(cert_->certificatePem);
  for (bool withKey : {true, false}) {
    const std::string plain = Bundle(*cert_, [](PKCS12*) {}, withKey);
    auto pin = PinnedPublicKey::FromCertificateText(plain, build::KX_CERT_IMPORT_PASSWORD);
    ASSERT_TRUE(pin.has_value()) << "with key: " << withKey;
    EXPECT_EQ(pin->Hex(), expected) << "with key: " << withKey;
  }
}

}  // namespace
}  // namespace kx
