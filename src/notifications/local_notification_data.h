// LocalNotificationData: what the app learns of a local notification that
// opened it, read from the notification's JSON payload ("id", "link",
// "type"); everything else keeps its default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "notifications/logger.h"

namespace kx::push {

class LocalNotificationData {
 public:
  LocalNotificationData() = default;
  // A null or empty text keeps the defaults; text that is not a JSON object
  // logs the parser's complaint and keeps them too.
  explicit LocalNotificationData(const std::optional<std::string>& json);

  int32_t UniqueId = 0;
  int32_t DisplayTimeOffsetSeconds = 0;
  std::string Title;
  std::string Message;
  std::string Icon;
  // Seconds since the epoch; 0 when unset.
  int64_t DisplayTime = 0;
  int32_t Type = 0;
  std::optional<std::string> Link;
  bool RescheduleOnStart = false;
  int32_t BadgeNumber = 0;

  std::string ToString() const;

 private:
  Logger _logger{"LocalNotificationData"};
};

}  // namespace kx::push
