/*
 * Runs NotificationManager against a local service emulator and the desktop push plug-in, whose
 * static settings play the device: whether the push dependencies are there, the token, and a
 * launch by notification. A test sets these first, then Make() adds the manager, and frames carry
 * it from the dependency answer through the start of the push library to the registration request.
 * Answers come at their own pace, so the tests wait for a request, a log line or a callback within
 * a time limit, and several then run on to see that nothing more happens.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "notifications/desktop_push_plugin.h"
#include "notifications/main_thread_dispatcher.h"
#include "notifications/notification_manager.h"
#include "notifications/notification_statistics_hooks.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "testing/counting_waker.h"
#include "service_emulator/service_emulator.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

using ::testing::HasSubstr;

class NotificationManagerTest : public ::testing::Test {
 protected:
  NotificationManagerTest() {
    // Plug-in settings, data path, registrationID and the launch hook are process-wide, so a value
    // left by one test would reach the next. The fixture resets them at its start, its end or
    // both.
    push::DesktopPushPlugin::Settings() = push::DesktopPushSettings{};
    // Holds characters with a meaning in a query string, so a token pasted in without encoding
    // would show up as a second gcm_regid parameter.
    push::DesktopPushPlugin::Settings().token = "tok en/&gcm_regid=evil";
    platform::AppFolders::SetPersistentDataPath(dir.path());
    service_emulator::EmulatorOptions options;
    // Port 0 lets the system pick a free port, so the address must be read from BaseUrl() after
    // Start.
    options.port = 0;
    options.logSink = [](std::string_view) {};
    emulator = std::make_unique<service_emulator::ServiceEmulator>(options);
    std::string error;
    // The ASSERT macros of gtest cannot be used in a constructor, so a failed start is recorded
    // and the test body still runs.
    EXPECT_TRUE(emulator->Start(&error)) << error;
    NotificationManager::registrationID.clear();
  }
  ~NotificationManagerTest() override {
    push::DesktopPushPlugin::Settings() = push::DesktopPushSettings{};
    NotificationStatisticsHooks::PushNotificationLaunch = nullptr;
    platform::AppFolders::Reset();
  }

  NotificationManager* Make(bool debugBuild = false) {
    NotificationManagerSettings settings;
    settings.registrationHost = emulator->BaseUrl();
    settings.debugBuild = debugBuild;
    return engine.CreateElement("NotificationManager")->AddComponent<NotificationManager>(settings);
  }

  std::vector<service_emulator::RecordedRequest> Registrations() const {
    std::vector<service_emulator::RecordedRequest> out;
    for (const auto& r : emulator->Requests()) {
      if (r.route == "push-register") out.push_back(r);
    }
    return out;
  }

  testing::TempDir dir;
  // Declared before the engine, so the server is still up while the engine and its managers are
  // destroyed.
  std::unique_ptr<service_emulator::ServiceEmulator> emulator;
  Engine engine;
  HeadlessDriver driver{engine};
  MainThreadDispatcher* dispatcher = MainThreadDispatcher::EnsureCreated(engine);
  log::LogCapture logs;
};

// The dependency answer comes on a worker: it wakes the loop, and the
// manager needs exactly the frame that starts the push library.
TEST_F(NotificationManagerTest, TheDependencyAnswerWakesTheLoopForOneFrame) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  for (bool available : {false, true}) {
    SCOPED_TRACE(available ? "available" : "missing");
    push::DesktopPushPlugin::Settings().dependenciesAvailable = available;
    ::kx::testing::CountingWaker wakes;
    // Comes after the waker and the plug-in setting, so the worker's wake cannot be missed.
    NotificationManager* manager = Make();
    ASSERT_TRUE(wakes.WaitFor([&] {
      return manager->pushServiceReady() || logs.Contains("Could not resolve all push service dependencies");
    }));
    if (available) {
      // Captured logs last through both passes, so in this second pass the "missing" line of the
      // first can end the wait above at once. The wake count shows that the worker has answered
      // for this manager.
      EXPECT_TRUE(wakes.WaitFor([&] { return wakes.wakes() >= 1; }));
      EXPECT_EQ(manager->IdleSeconds(), 0) << "the push library waits to be started";
    } else {
      EXPECT_EQ(manager->IdleSeconds(), kNever);
    }
    driver.Step();
    EXPECT_EQ(manager->pushNotificationsInitialized(), available);
    EXPECT_EQ(manager->IdleSeconds(), kNever);
    Element::Destroy(manager->element());
    driver.Step();
  }
}

TEST_F(NotificationManagerTest, RegistersTheTokenWithEveryValueEncoded) {
  Make(true);
  // A request can be recorded before it has its status, so the wait is for a non-zero one. The
  // emptiness check must stay first because [0] needs an element.
  ASSERT_TRUE(driver.RunUntil([&] { return !Registrations().empty() && Registrations()[0].status != 0; }, 20));
  const auto request = Registrations().at(0);
  EXPECT_EQ(request.status, 200);
  EXPECT_EQ(request.method, "GET");
  EXPECT_THAT(request.target, HasSubstr("/profile/?action=register&productid=632&deviceuid="));
  // The token stays one value: its space, slash, "&" and "=" are encoded.
  EXPECT_THAT(request.target, HasSubstr("&gcm_regid=tok%20en%2F%26gcm_regid%3Devil"));
  EXPECT_EQ(request.target.find("&gcm_regid=evil"), std::string::npos);
  EXPECT_EQ(NotificationManager::registrationID, "tok en/&gcm_regid=evil");
  ASSERT_TRUE(driver.RunUntil([&] { return logs.Contains("Device registered for PN!!! "); }, 10));

  // Debug builds keep the device id in the persistent data folder.
  std::ifstream file(dir.path() / NotificationManager::kDeviceIdsFile);
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  EXPECT_EQ(line.rfind("udid: ", 0), 0u);
  // The prefix "udid: " has 6 characters, so a longer line has an id after it.
  EXPECT_GT(line.size(), 6u);
}

TEST_F(NotificationManagerTest, ARefusedRegistrationIsLoggedAndNotRetried) {
  emulator->SetFault("push-register", "500");
  Make();
  ASSERT_TRUE(driver.RunUntil([&] { return logs.Contains("Failed to register device to Halden for PN ("); }, 20));
  // Two more seconds of frames give a retry the time to show up as a second request.
  driver.StepSeconds(2);
  EXPECT_EQ(Registrations().size(), 1u);
  EXPECT_FALSE(logs.Contains("Device registered for PN!!!"));
}

TEST_F(NotificationManagerTest, WithoutThePushServiceNothingStarts) {
  push::DesktopPushPlugin::Settings().dependenciesAvailable = false;
  NotificationManager* manager = Make();
  ASSERT_TRUE(driver.RunUntil([&] { return logs.Contains("Could not resolve all push service dependencies"); }, 10));
  driver.StepSeconds(1);
  EXPECT_FALSE(manager->pushNotificationsInitialized());
  EXPECT_TRUE(Registrations().empty());
  EXPECT_TRUE(NotificationManager::registrationID.empty());
}

TEST_F(NotificationManagerTest, RegistrationUrlChoosesTheTokenParameterByProvider) {
  NotificationManager* manager = Make();
  struct Case {
    const char* provider;
    const char* parameter;
  };
  for (const Case& c : {Case{"GooglePlay", "&gcm_regid=t"}, Case{"FCM", "&gcm_regid=t"}, Case{"ADM", "&gcm_regid=t"},
                        Case{"WNS", "&gcm_regid=t"}, Case{"iOS", "&devicetoken=t"}, Case{"APNS", "&devicetoken=t"}}) {
    auto url = manager->RegistrationUrl(c.provider, "t", "d", std::nullopt, std::nullopt);
    ASSERT_TRUE(url) << c.provider;
    // BaseUrl() ends in a slash, which is cut off here because the path begins with its own. With
    // no language and time zone given, neither parameter appears in the URL.
    EXPECT_EQ(*url, emulator->BaseUrl().substr(0, emulator->BaseUrl().size() - 1) +
                        "/profile/?action=register&productid=632&deviceuid=d" + c.parameter);
  }
  EXPECT_FALSE(manager->RegistrationUrl("Carrier pigeon", "t", "d", "en", "UTC"));
  auto full = manager->RegistrationUrl("FCM", "t", "d", "pt", "America/Sao_Paulo");
  EXPECT_THAT(*full, HasSubstr("&lang=pt&timezone=America%2FSao_Paulo&gcm_regid=t"));

  manager->OnSendRegistrationId("Carrier pigeon", "t");
  EXPECT_TRUE(logs.Has(log::Level::Error, "NotificationManager : Provider not found Carrier pigeon"));
}

TEST_F(NotificationManagerTest, ALaunchThroughANotificationIsReported) {
  push::DesktopPushPlugin::Settings().openedByNotification =
      push::NotificationLaunch{"  ", true, false, "notif-7", "tpl-2", "job-1"};
  std::vector<std::pair<std::string, std::string>> reported;
  NotificationStatisticsHooks::PushNotificationLaunch = [&](const std::string& id, const std::string& payload) {
    reported.emplace_back(id, payload);
  };
  Make();
  ASSERT_TRUE(driver.RunUntil([&] { return !reported.empty(); }, 10));
  // The hook gets the two blanks as they came, while the log line below writes the blank payload
  // as <empty>.
  EXPECT_EQ(reported.at(0), std::make_pair(std::string("notif-7"), std::string("  ")));
  EXPECT_TRUE(logs.Has(log::Level::Info,
                       "NotificationManager The app was opened via a remote notification. Callback is triggered from "
                       "notification center. Associated payload string: <empty>. Halden notification ID: notif-7, "
                       "and template ID: tpl-2."));
  // Frames run on for a second to show that the launch is not reported again.
  driver.StepSeconds(1);
  EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace kx
