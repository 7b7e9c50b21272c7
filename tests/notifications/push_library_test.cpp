/*
 * Runs the notifications manager against its desktop plug-in on a headless engine, and checks
 * payload and command-line parsing on plain strings. A manager test first fills the plug-in's
 * shared settings, then initializes a manager and reads back tokens, permission, log lines or
 * recorded notifications. A launch notification crosses a frame boundary on its way to the
 * callback, so the driver has to be stepped before a delivery, or its absence, means anything.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "notifications/desktop_push_plugin.h"
#include "notifications/local_notification_data.h"
#include "notifications/main_thread_dispatcher.h"
#include "notifications/notifications_manager.h"
#include "notifications/notifications_manager_desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"

namespace kx::push {
namespace {

using ::testing::ElementsAre;

struct Received {
  std::string payload;
  bool remote;
  std::string id;
};

class PushLibraryTest : public ::testing::Test {
 protected:
  // The plug-in settings are reached through a static accessor and outlive the fixture, so they
  // are reset at both ends. Otherwise one test's token or launch would show up in the next.
  PushLibraryTest() { DesktopPushPlugin::Settings() = DesktopPushSettings{}; }
  ~PushLibraryTest() override { DesktopPushPlugin::Settings() = DesktopPushSettings{}; }

  // The callback keeps a reference to the vector, so the vector must outlive the manager. The
  // tests declare it first for that reason.
  NotificationReceivedCallback Record(std::vector<Received>& into) {
    return [&into](const std::string& payload, bool remote, bool, const std::string& id, const std::string&,
                   const std::string&) { into.push_back({payload, remote, id}); };
  }

  // Declared first because the driver and the dispatcher are built from it, and members are
  // destroyed in reverse order.
  Engine engine;
  HeadlessDriver driver{engine};
  MainThreadDispatcher* dispatcher = MainThreadDispatcher::EnsureCreated(engine);
  log::LogCapture logs;
};

TEST_F(PushLibraryTest, BeforeInitializeThePlugInIsNotAsked) {
  // With no delay and permission granted, the empty token and the refused permission below can
  // only come from the missing Initialize().
  DesktopPushPlugin::Settings().tokenDelayFrames = 0;
  DesktopPushPlugin::Settings().permissionGranted = true;
  NotificationsManager manager;
  manager.RegisterForRemoteNotifications();
  EXPECT_EQ(manager.GetToken(), "");
  EXPECT_FALSE(manager.CheckNotificationPermission());
  EXPECT_TRUE(logs.Has(log::Level::Info, "[INFO][NotificationsManager] GetToken() called."));
  EXPECT_TRUE(logs.Has(log::Level::Info, "[INFO][NotificationsManager] IsInitialized() called. isInitialized: False"));
  // Registering before initialising was dropped, so the token stays empty.
  manager.Initialize(nullptr);
  EXPECT_EQ(manager.GetToken(), "");
  manager.RegisterForRemoteNotifications();
  EXPECT_NE(manager.GetToken(), "");
  EXPECT_TRUE(manager.CheckNotificationPermission());
}

TEST_F(PushLibraryTest, TheTokenComesAfterTheConfiguredNumberOfAsks) {
  DesktopPushPlugin::Settings().tokenDelayFrames = 3;
  DesktopPushPlugin::Settings().token = "tok/en+1";
  NotificationsManager manager;
  manager.Initialize(nullptr);
  manager.RegisterForRemoteNotifications();
  std::vector<std::string> tokens;
  // No frame is stepped here, so the delay counts calls to GetToken(). With 3, the first three
  // calls give an empty string and the fourth gives the token, which then stays.
  for (int i = 0; i < 5; ++i) tokens.push_back(manager.GetToken());
  EXPECT_THAT(tokens, ElementsAre("", "", "", "tok/en+1", "tok/en+1"));
}

TEST_F(PushLibraryTest, ASecondInitializeIsRefusedAndKeepsTheFirstCallback) {
  // The payload's id 3 and the notification id "n1" travel separately: the first ends up in
  // UniqueId, the second is passed to the callback as its own argument.
  DesktopPushPlugin::Settings().openedByNotification = NotificationLaunch{"{\"id\":3}", false, false, "n1", "t1", "j1"};
  std::vector<Received> first, second;
  NotificationsManager manager;
  manager.Initialize(Record(first));
  manager.Initialize(Record(second));
  EXPECT_TRUE(logs.Has(log::Level::Warning,
                       "[WARN][NotificationsManager] Already initialized, ignoring it. Use Dispose() if you want to "
                       "re-initialize."));
  // The launch is queued by the plug-in's callback and delivered next frame.
  EXPECT_TRUE(first.empty());
  driver.Step();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].payload, "{\"id\":3}");
  EXPECT_FALSE(first[0].remote);
  EXPECT_EQ(first[0].id, "n1");
  EXPECT_TRUE(second.empty());
  EXPECT_TRUE(logs.Contains("[OnNotificationReceivedAndroid] payload:{\"id\":3} isRemoteNotification: False"));
  // The cast is unchecked and holds only while the manager's implementation is the desktop one.
  auto* impl = static_cast<NotificationsManagerDesktop*>(manager.implementation());
  EXPECT_EQ(impl->lastLocalNotification().UniqueId, 3);
  // Reported once: asking again does not repeat the launch.
  manager.CheckAppWasOpenedViaNotification();
  // A repeated launch would also wait for the next frame, so the size check proves nothing without
  // this step.
  driver.Step();
  EXPECT_EQ(first.size(), 1u);
}

TEST_F(PushLibraryTest, ADisposedManagerNoLongerHearsThePlugIn) {
  DesktopPushPlugin::Settings().openedByNotification = NotificationLaunch{"x", true, false, "n", "t", "j"};
  std::vector<Received> received;
  NotificationsManager manager;
  manager.Initialize(Record(received));
  // Disposed in the frame that queued the launch, so the step below would deliver it if the queue
  // still reached the callback.
  manager.Dispose();
  EXPECT_FALSE(manager.IsInitialized());
  driver.Step();
  EXPECT_TRUE(received.empty());
}

TEST(LocalNotificationDataTest, ReadsIdLinkAndTypeFromThePayload) {
  struct Case {
    std::optional<std::string> json;
    int32_t id;
    std::optional<std::string> link;
    int32_t type;
  };
  // Numbers are cut towards zero, so 12.9 becomes 12. A number too large for the field, such as
  // 1e30, a value of the wrong type and a root that is not an object all leave the defaults.
  const Case cases[] = {
      {std::nullopt, 0, std::nullopt, 0},
      {"", 0, std::nullopt, 0},
      {"{}", 0, std::nullopt, 0},
      {R"({"id": 12.9, "link": "kx://song/3", "type": -2})", 12, "kx://song/3", -2},
      {R"({"id": 1e30, "link": 5, "type": "7"})", 0, std::nullopt, 0},
      {"not json", 0, std::nullopt, 0},
      {"[1,2]", 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.value_or("<null>"));
    LocalNotificationData data(c.json);
    EXPECT_EQ(data.UniqueId, c.id);
    EXPECT_EQ(data.Link, c.link);
    EXPECT_EQ(data.Type, c.type);
  }
}

TEST(LocalNotificationDataTest, UnreadablePayloadIsLoggedAsAnError) {
  log::LogCapture logs;
  LocalNotificationData data(std::string("{oops"));
  bool found = false;
  for (const auto& line : logs.Lines()) {
    found = found || (line.level == log::Level::Error && line.text.find("[ERR][LocalNotificationData]") == 0);
  }
  EXPECT_TRUE(found);
  // Absent texts print as nothing between label and separator, which is where the double spaces
  // come from.
  EXPECT_EQ(data.ToString(),
            "UniqueId: 0 DisplayTime: 0 DisplayTimeOffsetSeconds: 0 Title:  Message:  Icon:  Type: 0 Link:  "
            "RescheduleOnStart: False BadgeNumber: 0");
}

TEST(NotificationLaunchTest, ParsesTheCommandLineForm) {
  auto launch = NotificationLaunch::Parse(R"({"payload":"hi","haldenNotificationId":"42"})");
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->payload, "hi");
  // The input names no remote flag, so this pins the default. Further down, "42" is valid JSON but
  // not an object, and is refused with an error text.
  EXPECT_TRUE(launch->isRemote);
  EXPECT_EQ(launch->haldenNotificationId, "42");
  std::string error;
  EXPECT_FALSE(NotificationLaunch::Parse("42", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kx::push
