/*
 * Checks validation, reading the version as text and reading it as a number against one table of
 * protocol strings. A row states the three results separately, because a string can fail
 * validation and still give a version, as v1.other.root does. The row's values then decide whether
 * a returned value or a ConsoleValidationError is expected.
 */
#include "network/console/protocol_validator.h"

#include <gtest/gtest.h>

#include "network/console/validation_error.h"

namespace kx {
namespace {

struct ProtocolCase {
  const char* protocol;
  bool valid;
  // Version text, or nullptr when it cannot be extracted.
  const char* versionText;
  // Version number, or -1 when it is not one.
  int32_t version;
};

TEST(ProtocolValidatorTest, ValidatesAndReadsVersions) {
  // The row with 99999999999 is valid and readable as text, but that number does not fit an
  // int32_t, so reading it as a number must throw.
  const ProtocolCase cases[] = {
      {"v1.kx.controller.discovery", true, "1", 1},
      {"v2.kx.controller.discovery", true, "2", 2},
      {"v17.kx.controller.discovery", true, "17", 17},
      {"v.kx.controller.discovery", false, "", -1},
      {"vx.kx.controller.discovery", false, "x", -1},
      {"v1x.kx.controller.discovery", false, "1x", -1},
      {"v-1.kx.controller.discovery", false, "-1", -1},
      {"v99999999999.kx.controller.discovery", true, "99999999999", -1},
      {"V1.kx.controller.discovery", false, nullptr, -1},
      {"1.kx.controller.discovery", false, nullptr, -1},
      {"v1.other.root", false, "1", 1},
      {"v1.kx.controller.discovery\n", false, "1", 1},
      {"v1", false, nullptr, -1},
      {"kx.controller.discovery", false, nullptr, -1},
      {"", false, nullptr, -1},
  };
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(c.protocol);
    if (c.valid) {
      EXPECT_NO_THROW(ProtocolValidator::ValidateProtocol(c.protocol));
    } else {
      try {
        ProtocolValidator::ValidateProtocol(c.protocol);
        // Without this line a wrongly accepted string would skip the catch block and pass
        // unnoticed.
        ADD_FAILURE() << "accepted";
      } catch (const ConsoleValidationError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Invalid protocol string: ") + c.protocol);
      }
    }
    // The pointer is tested, not the length: "v." gives an empty text, which is a result and not a
    // failure.
    if (c.versionText) {
      EXPECT_EQ(ProtocolValidator::ExtractVersionString(c.protocol), c.versionText);
    } else {
      EXPECT_THROW(ProtocolValidator::ExtractVersionString(c.protocol), ConsoleValidationError);
    }
    if (c.version >= 0) {
      EXPECT_EQ(ProtocolValidator::ExtractVersion(c.protocol), c.version);
    } else {
      EXPECT_THROW(ProtocolValidator::ExtractVersion(c.protocol), ConsoleValidationError);
    }
  }
}

}  // namespace
}  // namespace kx
