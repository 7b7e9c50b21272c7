// A self-signed certificate for 127.0.0.1 and localhost, made fresh with its
// key for a test, in every form a console may send it.
#pragma once

#include <string>

namespace kx::testing {

struct TestCertificate {
  std::string certificatePem;
  std::string privateKeyPem;
  // DER of the certificate in base64, no armour, no line breaks.
  std::string certificateBase64;
  std::string certificateDer;
  // A PKCS#12 bundle of key and certificate, raw and in base64.
  std::string pkcs12Der;
  std::string pkcs12Base64;

  static TestCertificate Generate(const std::string& pkcs12Password);
};

}  // namespace kx::testing
