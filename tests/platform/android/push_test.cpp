// The push plug-in and the system toast against the Java stand-ins: each
// operation's call on the plug-in's manager with its arguments, the
// plug-in's callbacks from its own Java thread arriving on the frame thread
// through the dispatcher, and what a Java exception or a missing plug-in
// class makes of the operations.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "jvm_fixture.h"
#include "notifications/main_thread_dispatcher.h"
#include "notifications/notification_events_observer.h"
#include "notifications/notifications_manager.h"
#include "notifications/toast.h"
#include "platform/android/android_activity.h"
#include "platform/android/android_notifications_manager.h"
#include "platform/android/android_platform.h"
#include "platform/android/android_toast.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/locale/time_zone.h"
#include "platform/storage/app_folders.h"
#include "platform/sensors/accelerometer.h"
#include "platform/ui/widgets/touch_keyboard.h"
#include "platform/video/video_player_interface.h"

namespace kx::testing {
namespace {

using namespace platform::android;

// One notification as the callback got it, together with the thread it ran on, which is what
// proves the hand-over to the frame thread.
struct Received {
  std::string payload;
  bool remote;
  bool foreground;
  std::string id, templateId, jobId;
  std::thread::id thread;
};

// Records the user-data event that the stand-in sends after registering.
class UserDataObserver final : public push::INotificationEvents {
 public:
  // Left empty because the tests look at notifications through the callback from Record; this
  // observer keeps just the registration and the user-data answer.
  void OnNotificationReceived(const std::string&, bool, bool, const std::string&, const std::string&,
                              const std::string&) override {}
  void OnRegistrationFinished(const std::string& federatedId, const std::string& status,
                              const std::string& message) override {
    // Joined with commas so that one comparison covers all three values, as in
    // "fed-9,ok,registered".
    registration = federatedId + "," + status + "," + message;
  }
  void OnHaldenUserDataSet(const std::string& r, int32_t c, const std::string& m) override {
    userDataSet = r + "," + std::to_string(c) + "," + m;
  }
  void OnHaldenUserDataGet(const std::string&, int32_t, const std::string&) override {}
  void OnHaldenUserSegmentsGet(const std::string&, int32_t, const std::string&) override {}
  void OnHaldenUserDataReset(const std::string&, int32_t, const std::string&) override {}

  std::string registration, userDataSet;
};

class PushTest : public JvmTest {
 protected:
  // The callback captures the fixture and appends to received without a lock. That works because
  // it runs on the frame thread, the same one that reads the vector. The managers are locals of
  // the test bodies and so end before the fixture does.
  push::NotificationReceivedCallback Record() {
    return [this](const std::string& payload, bool remote, bool foreground, const std::string& id,
                  const std::string& templateId, const std::string& jobId) {
      received.push_back({payload, remote, foreground, id, templateId, jobId, std::this_thread::get_id()});
    };
  }

  // Declared first because the driver and the dispatcher are both built from it; members are
  // destroyed in reverse order, so the engine also outlives the driver.
  Engine engine;
  HeadlessDriver driver{engine};
  MainThreadDispatcher* dispatcher = MainThreadDispatcher::EnsureCreated(engine);
  log::LogCapture logs;
  std::vector<Received> received;
};

TEST_F(PushTest, EveryOperationCallsThePlugInsManagerWithItsArguments) {
  NotificationsManagerAndroid manager;
  EXPECT_FALSE(manager.IsInitialized());
  // A null callback is accepted: the manager still counts as initialized.
  manager.Initialize(nullptr);
  EXPECT_TRUE(manager.IsInitialized());
  manager.SetTimeout(45);
  // One switch is turned on and the other off, so the log shows that each boolean arrives as given
  // and that the two calls are not mixed up.
  manager.EnableNotificationsInForeground(true);
  manager.EnableForegroundNotificationsCallback(false);
  manager.ClearAllScheduledNotifications();
  manager.CheckAppWasOpenedViaNotification();
  EXPECT_TRUE(manager.CheckNotificationPermission());
  manager.RequestNotificationPermission();
  EXPECT_EQ(manager.GetToken(), "token-\xE3\x83\x88\xE3\x83\xBC\xE3\x82\xAF\xE3\x83\xB3");
  // The whole log is compared, so an extra, missing or reordered call fails the test.
  // IsInitialized leaves no line, which means it is answered without asking the plug-in.
  EXPECT_EQ(Calls(),
            "CastrelNotificationManager.<init>\n"
            "initialize:Activity,NotificationsEventsAndroid\n"
            "setTimeout:45\n"
            "enableNotificationsInForeground:true\n"
            "enableForegroundNotificationsCallback:false\n"
            "clearAllScheduledNotifications\n"
            "checkAppWasOpenedViaNotification:Activity\n"
            "checkNotificationPermission\n"
            "requestNotificationPermission\n"
            "getToken");
  // Taken before Dispose, so that the comparison at the end shows that neither Dispose nor the
  // later GetToken added a call.
  const std::string before = Calls();
  manager.Dispose();
  EXPECT_FALSE(manager.IsInitialized());
  EXPECT_EQ(manager.GetToken(), "");
  EXPECT_EQ(Calls(), before) << "a disposed manager has let its Java object go";
}

TEST_F(PushTest, CallbacksFromThePlugInsThreadArriveOnTheFrameThread) {
  UserDataObserver observer;
  // Registered before the registration starts, so the observer is in place when the queued events
  // run.
  push::NotificationEventsObserver::RegisterObserver(&observer);
  NotificationsManagerAndroid manager;
  manager.Initialize(Record());
  manager.RegisterForRemoteNotifications();
  // The stand-in's thread has queued its three callbacks once the count is
  // there; none ran yet, since no frame ran.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits on the queue and not on the results, since no callback can run until this thread steps a
  // frame. The deadline turns a lost callback into a failed assertion instead of an endless wait.
  while (MainThreadDispatcher::PendingCount() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(MainThreadDispatcher::PendingCount(), 3u);
  // The three callbacks are queued, yet nothing has been delivered, so none of them ran directly
  // on the plug-in's thread.
  EXPECT_TRUE(received.empty());
  // One frame runs all three queued callbacks on this thread: the notification, the finished
  // registration and the stored user data.
  driver.Step();
  // The observer is a local, so it has to be removed before the test returns, or the list would
  // keep a pointer to a dead object.
  push::NotificationEventsObserver::RemoveObserver(&observer);

  // Asserted because the next line takes element 0.
  ASSERT_EQ(received.size(), 1u);
  const Received& event = received[0];
  EXPECT_EQ(event.thread, std::this_thread::get_id());
  EXPECT_EQ(event.payload, "{\"id\":7,\"link\":\"kx://news/\xE5\xB1\x85\xE9\x96\x93\",\"type\":2}");
  EXPECT_FALSE(event.remote);
  EXPECT_TRUE(event.foreground);
  EXPECT_EQ(event.id, "n-1");
  EXPECT_EQ(event.templateId, "t-\xF0\x9F\x95\xBA");
  EXPECT_EQ(event.jobId, "j-3");
  // A local notification is kept for the app to read.
  EXPECT_EQ(manager.lastLocalNotification().UniqueId, 7);
  EXPECT_EQ(manager.lastLocalNotification().Type, 2);
  EXPECT_EQ(manager.lastLocalNotification().Link, "kx://news/\xE5\xB1\x85\xE9\x96\x93");
  EXPECT_EQ(observer.registration, "fed-9,ok,registered");
  // The answer "{}", the code 5 and the message "set" joined by the observer.
  EXPECT_EQ(observer.userDataSet, "{},5,set");
  // The log line writes booleans as "True" and "False" with a capital, and the text is compared
  // whole, so its wording and spacing count.
  EXPECT_TRUE(logs.Has(log::Level::Info,
                       "[INFO][NotificationsEventsAndroid] [OnNotificationReceivedAndroid] payload:" + event.payload +
                           " isRemoteNotification: False isForegroundNotification: True haldenNotificationId:n-1 "
                           "haldenTemplateId:t-\xF0\x9F\x95\xBA haldenJobExecutionId:j-3"));
  EXPECT_TRUE(logs.Has(log::Level::Info,
                       "[INFO][NotificationsEventsAndroid] [OnHaldenRegistrationFinishedAndroid] federatedId:fed-9 "
                       "status: ok message: registered"));
  EXPECT_TRUE(logs.Has(log::Level::Info,
                       "[INFO][NotificationsEventsAndroid] [OnHaldenUserDataSetAndroid] jsonResponse:{} errorCode: 5 "
                       "message: set"));
}

TEST_F(PushTest, AJavaExceptionInThePlugInIsAFailureNotACrash) {
  NotificationsManagerAndroid manager;
  // Each FailIn names the method that throws next, so the four failures below are separate, and
  // each operation has to come back with its own neutral answer: not initialized, false, or an
  // empty text.
  FailIn("initialize");
  manager.Initialize(Record());
  EXPECT_FALSE(manager.IsInitialized()) << "initialize threw";
  FailIn("checkNotificationPermission");
  EXPECT_FALSE(manager.CheckNotificationPermission());
  FailIn("getToken");
  EXPECT_EQ(manager.GetToken(), "");
  FailIn("setTimeout");
  manager.SetTimeout(1);
  // One logged failure each for initialize, checkNotificationPermission, getToken and setTimeout
  // makes four. The last three are there although initialize threw, so the manager kept its Java
  // object and still passed the calls on.
  EXPECT_EQ(logs.Count("stand-in failure in"), 4u);
  // Nothing stays pending in the VM: the next calls work.
  FailIn("");
  // The same manager is initialized again, so one failed attempt does not rule out a later one.
  manager.Initialize(Record());
  EXPECT_TRUE(manager.IsInitialized());
  EXPECT_TRUE(manager.CheckNotificationPermission());
  EXPECT_NE(manager.GetToken(), "");
}

TEST_F(PushTest, AMissingPlugInClassLeavesNotificationsOff) {
  // The class name can be passed in, which lets the test name one that does not exist.
  NotificationsManagerAndroid manager("com.corvana.castrel.pushnotifications.Missing");
  manager.Initialize(Record());
  EXPECT_FALSE(manager.IsInitialized());
  // Operations without a Java object do nothing, and the queries answer false or empty, so callers
  // need not check IsInitialized first.
  manager.SetTimeout(3);
  manager.RegisterForRemoteNotifications();
  EXPECT_FALSE(manager.CheckNotificationPermission());
  EXPECT_EQ(manager.GetToken(), "");
  EXPECT_EQ(Calls(), "");
  EXPECT_TRUE(logs.Has(log::Level::Error,
                       "[ERR][NotificationsManagerAndroid] The push plug-in is not available; notifications stay off."));
}

TEST_F(PushTest, TheInstalledPlatformGivesTheFacadeThePlugInAndToastsTheSystemToast) {
  JavaVM* vm = nullptr;
  // Fetches the VM from the environment, because the install call takes both.
  Env()->GetJavaVM(&vm);
  InstallAndroidPlatform(vm, Env());
  {
    // The facade lives in its own scope, so it and its Android implementation are gone before the
    // factory is removed below.
    push::NotificationsManager facade;
    // The facade was given no implementation here, so the type shows that it took the one from the
    // installed factory.
    EXPECT_NE(dynamic_cast<NotificationsManagerAndroid*>(facade.implementation()), nullptr);
    facade.Initialize(nullptr);
    EXPECT_TRUE(facade.IsInitialized());
  }
  std::vector<std::string> shown;
  // One ShowToast has two effects: subscribers to OnShown get the text, and the installed
  // presenter shows the system toast. Both are checked, the first through this list and the second
  // through the recorder.
  auto subscription = Toast::OnShown().Subscribe([&](const std::string& text) { shown.push_back(text); });
  Toast::ShowToast("Neu starten \xF0\x9F\x94\x84");
  EXPECT_EQ(shown, std::vector<std::string>{"Neu starten \xF0\x9F\x94\x84"});
  // Searched for inside the log because the facade above has already left its own lines there. The
  // two lines have to be adjacent, so the toast is shown right after it is made.
  EXPECT_NE(Calls().find("Toast.makeText:Activity,Neu starten \xF0\x9F\x94\x84,0,ui\nToast.show:Neu starten "
                         "\xF0\x9F\x94\x84"),
            std::string::npos)
      << Calls();
  // Everything the install put into process-wide slots and that other tests could pick up is taken
  // out again, starting with the factory and the presenter used here.
  push::NotificationsManager::SetImplementationFactory(nullptr);
  Toast::InstallPresenter(nullptr);
  ui::TouchKeyboard::Install(nullptr);
  platform::SetAccelerometer(nullptr);
  video::VideoPlayerFactorySlot::Install(nullptr);
  platform::AppFolders::Reset();
  platform::SetTimeZoneProvider(nullptr);
}

TEST_F(PushTest, AToastWithoutAnActivityIsSkipped) {
  SetPlayerClass("com.corvana.kinexa.phone.Missing");
  ShowAndroidToast("x");
  // The empty log shows that the toast is given up before makeText, not between making and showing
  // it.
  EXPECT_EQ(Calls(), "");
}

}  // namespace
}  // namespace kx::testing
