// One Java VM per test process (a process can create only one), started on
// first use with the stand-in jar on its class path, and the stand-ins'
// recorder reached from the tests.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

namespace kx::testing {

class JvmTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  static JNIEnv* Env();
  // The stand-ins' calls since the test began, one per line.
  static std::string Calls();
  // The stand-in method that throws at its next calls.
  static void FailIn(const std::string& method);
  static void SetLocale(const std::string& language, const std::string& country);
  // Recorder.describe(text): "<code points>|<UTF-16 units>|<text>".
  static std::string Describe(const std::string& text);
};

}  // namespace kx::testing
