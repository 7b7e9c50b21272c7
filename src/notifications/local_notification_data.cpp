/*
 * Reads a notification's JSON payload into the few fields it carries and prints the whole record
 * for logs. The constructor does not let a parser exception derived from std::exception escape:
 * unusable text is logged and the defaults stay.
 */
#include "notifications/local_notification_data.h"

#include <cmath>
#include <limits>

#include "json/json.h"

namespace kx::push {

namespace {

// Truncated toward zero; a number outside int32 (or not a number) gives 0
// rather than an undefined conversion.
int32_t ReadInt(const LightJSON::JSON& object, const char* key) {
  const double value = object.GetFieldAsNumber(key, 0);
  // The range is tested before the cast, as converting a double that does not fit is undefined. So
  // 3.9 gives 3, while 3000000000 gives 0.
  if (!std::isfinite(value) || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    return 0;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

LocalNotificationData::LocalNotificationData(const std::optional<std::string>& json) {
  _logger.Enable = true;
  if (!json || json->empty()) return;
  LightJSON::JSONPtr parsed;
  std::string problem;
  try {
    parsed = LightJSON::JSON::Parse(*json);
  } catch (const std::exception& error) {
    problem = error.what();
  }
  // Catches valid JSON of another kind too, such as an array; there is no parser message then, so
  // the log gets a fixed text.
  if (!parsed || !parsed->IsObject()) {
    _logger.Error("Could not read the notification payload: " + (problem.empty() ? "not a JSON object" : problem));
    return;
  }
  UniqueId = ReadInt(*parsed, "id");
  // Link stays unset unless the member is a string, which keeps a missing link apart from an empty
  // one; ToString prints both as empty.
  if (LightJSON::JSONPtr link = parsed->GetField("link"); link && link->IsString()) {
    Link = parsed->GetFieldAsString("link");
  }
  Type = ReadInt(*parsed, "type");
}

std::string LocalNotificationData::ToString() const {
  return "UniqueId: " + std::to_string(UniqueId) + " DisplayTime: " + std::to_string(DisplayTime) +
         " DisplayTimeOffsetSeconds: " + std::to_string(DisplayTimeOffsetSeconds) + " Title: " + Title +
         " Message: " + Message + " Icon: " + Icon + " Type: " + std::to_string(Type) +
         " Link: " + Link.value_or("") + " RescheduleOnStart: " + BoolText(RescheduleOnStart) +
         " BadgeNumber: " + std::to_string(BadgeNumber);
}

}  // namespace kx::push
