#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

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

}  // namespace
}  // namespace kx
