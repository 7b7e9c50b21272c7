// The device's zone: the platform's provider wins while it answers; an
// empty or missing answer falls back to TZ, as the host says.
#include "platform/locale/time_zone.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace kx::platform {
namespace {

TEST(TimeZoneTest, TheProvidersZoneWinsWhileItAnswers) {
  const char* saved = std::getenv("TZ");
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TZ", ":Europe/Lisbon", 1);
  std::optional<std::string> answer = "Pacific/Auckland";
  SetTimeZoneProvider([&] { return answer; });
  EXPECT_EQ(DefaultTimeZoneId(), "Pacific/Auckland");
  answer = "";
  EXPECT_EQ(DefaultTimeZoneId(), "Europe/Lisbon");
  answer.reset();
  EXPECT_EQ(DefaultTimeZoneId(), "Europe/Lisbon");
  SetTimeZoneProvider(nullptr);
  EXPECT_EQ(DefaultTimeZoneId(), "Europe/Lisbon");
  if (before) {
    setenv("TZ", before->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

}  // namespace
}  // namespace kx::platform
