// links: kx_notifications
// Arbitrary notification payloads, as the push plug-in hands them over, and
// launch descriptions, as the command line gives them: read without a
// crash, and the record's text form always carries every field.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "notifications/desktop_push_plugin.h"
#include "notifications/local_notification_data.h"
#include "platform/log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kx::push::LocalNotificationData record(text);
  const std::string form = record.ToString();
  if (form.rfind("UniqueId: ", 0) != 0 || form.find(" BadgeNumber: ") == std::string::npos) std::abort();
  std::string error;
  auto launch = kx::push::NotificationLaunch::Parse(text, &error);
  if (!launch && error.empty()) std::abort();
  return 0;
}
