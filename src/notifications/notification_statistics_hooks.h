// Where the push registration reports to the usage statistics. The
// statistics install their handler when they start; until then, and in
// tests that do not care, nothing is reported. Frame thread only.
#pragma once

#include <functional>
#include <string>

namespace kx::NotificationStatisticsHooks {

// The app was opened through a notification ("push.notifications"): the
// back-end's notification id and the payload (reported as the title).
inline std::function<void(const std::string& haldenNotificationId, const std::string& payload)>
    PushNotificationLaunch;

}  // namespace kx::NotificationStatisticsHooks
