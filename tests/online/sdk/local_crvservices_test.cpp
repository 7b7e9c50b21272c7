#include "online/sdk/local_crvservices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "online/sdk/crvservices.h"
#include "online/sdk/guid.h"
#include "platform/log/log.h"
#include "service_emulator/self_signed_certificate.h"

namespace kx::crvservices {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;


// A stand-in driven by a frame counter and a clock of the test's own.
class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override { Install({}); }
  // The installed pointer is process-wide and its callbacks point into this fixture, so it is
  // removed before the fixture is destroyed.
  void TearDown() override { SetNativeCrvservices(nullptr); }

  void Install(LocalCrvservicesSettings settings) {
    // Any frame counter or clock already in the settings is overwritten, so tests steer time
    // through frame_ and now_ alone.
    settings.frameCount = [this] { return frame_.load(); };
    settings.clock = [this] { return now_.load(); };
    sdk_ = std::make_shared<LocalCrvservices>(std::move(settings));
    SetNativeCrvservices(sdk_);
  }

  // Passes every configuration check as it stands; failing cases spoil one field of the copy they
  // get.
  static GameConfig ValidGame() {
    GameConfig game;
    game.applicationId = "5f0c2b7e-8a41-4c3d-9e26-1b7d4a90c3f2";
    game.applicationBuildId = "1.2.3";
    game.eventConfig.gameSku = "vovivavidid-evuzuzi";
    return game;
  }

  void Configure() {
    initializeSdk();
    ASSERT_EQ(configureSdk(ValidGame(), {}), ConfigureResult::Success);
  }

  // Steps the frame counter until the result finishes (at most 100 frames).
  int FramesUntilDone(const AsyncResultBase& result) {
    int frames = 0;
    // Nothing runs between steps: the result compares the counter itself when asked. A return of 0
    // means it was finished already, and 100 that it never finished.
    while (result.isProcessing() && frames < 100) {
      ++frame_;
      ++frames;
    }
    return frames;
  }

  // Opens a session for a new guest user on each call, so two calls never share a profile by way
  // of the same user. Needs Configure first.
  std::shared_ptr<Facade> OpenSession(const std::vector<std::string>& spaceGroups = {"config-environment"}) {
    auto facade = std::make_shared<Facade>();
    auto user = facade->getMobileUsersStorageClient()->createUser("Guest");
    FramesUntilDone(*user);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(user->hasSucceeded());
    auto credentials = std::make_shared<PlayerCredentialsMobile>(user->getResult().mobileUserId);
    auto session = facade->createSession(credentials, {}, spaceGroups, {}, "",
                                         {{"environment", "prod"}, {"Platform", "android"}});
    FramesUntilDone(*session);
    EXPECT_TRUE(session->hasSucceeded());
    return facade;
  }

  // Starts well above zero, so a result that measured frames from 0 instead of from its own start
  // would finish at once and be noticed.
  std::atomic<int64_t> frame_{100};
  std::atomic<double> now_{1000.0};
  std::shared_ptr<LocalCrvservices> sdk_;
};

TEST(GuidTest, ParsesAndWritesTheUsualText) {
  // Capitals are accepted on input, but the text written back is lower case.
  auto guid = Guid::Parse("5F0C2B7E-8a41-4c3d-9e26-1b7d4a90c3f2");
  ASSERT_TRUE(guid);
  EXPECT_EQ(guid->ToString(), "5f0c2b7e-8a41-4c3d-9e26-1b7d4a90c3f2");
  // Among the refused forms are one without dashes, one in braces, one with a letter that is no
  // hex digit, and one of the right length with a dash moved by one place.
  for (const char* bad : {"", "5f0c2b7e8a414c3d9e261b7d4a90c3f2", "{5f0c2b7e-8a41-4c3d-9e26-1b7d4a90c3f2}",
                          "5f0c2b7e-8a41-4c3d-9e26-1b7d4a90c3fz", "5f0c2b7e-8a41-4c3d-9e261-b7d4a90c3f2"}) {
    EXPECT_FALSE(Guid::Parse(bad)) << bad;
  }
  EXPECT_FALSE(IsGuidText("00000000-0000-0000-0000-000000000000"));
  Guid a = Guid::NewRandom(), b = Guid::NewRandom();
  EXPECT_NE(a, b);
  // Index 14 follows eight digits, a dash, four digits and another dash. It is the version digit,
  // which is 4 in random GUIDs.
  EXPECT_EQ(a.ToString()[14], '4');
  EXPECT_TRUE(IsGuidText(a.ToString()));
}

TEST_F(StandInTest, AGuestSessionOpensWithRandomIdentifiersAfterTheConfiguredFrames) {
  Configure();
  auto facade = std::make_shared<Facade>();
  // Fetched before any session exists and kept throughout: the object must report the current
  // state each time, not a copy from when it was made.
  auto info = facade->getAuthenticationClient()->getSessionInfo();
  EXPECT_FALSE(info->hasValidSession());

  auto user = facade->getMobileUsersStorageClient()->createUser("Guest");
  // One frame is the default delay; CompletionFramesAreASetting covers other values.
  EXPECT_EQ(FramesUntilDone(*user), 1);
  ASSERT_TRUE(user->hasSucceeded());
  MobileUserInfo created = user->getResult();
  EXPECT_TRUE(IsGuidText(created.mobileUserId));
  EXPECT_TRUE(created.isGuest);

  auto credentials = std::make_shared<PlayerCredentialsMobile>(created.mobileUserId);
  auto session = facade->createSession(credentials, {}, {"config-environment"}, {}, "",
                                       {{"environment", "prod"}, {"Platform", "android"}});
  EXPECT_TRUE(session->isProcessing());
  // Creating the session object opens nothing yet; the session becomes valid when the result
  // finishes.
  EXPECT_FALSE(info->hasValidSession());
  EXPECT_EQ(FramesUntilDone(*session), 1);
  ASSERT_TRUE(session->hasSucceeded());

  EXPECT_TRUE(info->hasValidSession());
  EXPECT_EQ(info->getTicket().size(), 64u);
  EXPECT_TRUE(IsGuidText(info->getSessionId()));
  EXPECT_TRUE(IsGuidText(info->getProfileId()));
  EXPECT_FALSE(info->getNameOnPlatform().empty());

  auto requests = sdk_->SessionRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].mobileUserId, created.mobileUserId);
  EXPECT_THAT(requests[0].spaceGroups, ElementsAre("config-environment"));
  EXPECT_TRUE(requests[0].applicationGroups.empty());
  EXPECT_EQ(requests[0].populationData,
            (PopulationData{{"environment", "prod"}, {"Platform", "android"}}));

  // A second session of the same user gets a new ticket, same profile.
  std::string ticket = info->getTicket();
  std::string profile = info->getProfileId();
  auto again = facade->createSession(credentials, {}, {"config-environment"}, {}, "", {});
  FramesUntilDone(*again);
  EXPECT_NE(info->getTicket(), ticket);
  EXPECT_EQ(info->getProfileId(), profile);
}

TEST_F(StandInTest, CompletionFramesAreASetting) {
  // With 0 the result is complete when createUser returns, so the loop in FramesUntilDone never
  // runs.
  for (int frames : {0, 3}) {
    LocalCrvservicesSettings settings;
    settings.completionFrames = frames;
    Install(settings);
    Configure();
    auto facade = std::make_shared<Facade>();
    auto user = facade->getMobileUsersStorageClient()->createUser("Guest");
    EXPECT_EQ(FramesUntilDone(*user), frames);
    EXPECT_TRUE(user->hasSucceeded());
  }
}

TEST_F(StandInTest, SessionsEndWithTheirLifetimeOrWhenInvalidated) {
  LocalCrvservicesSettings settings;
  settings.sessionLifetimeSeconds = 60;
  Install(settings);
  Configure();
  auto facade = OpenSession();
  auto info = facade->getAuthenticationClient()->getSessionInfo();
  // The session opened at 1000 with a lifetime of 60. At 1059 it is still valid, and at exactly
  // 1060 it has ended, so the end point itself is excluded.
  now_ = now_ + 59;
  EXPECT_TRUE(info->hasValidSession());
  now_ = now_ + 1;
  EXPECT_FALSE(info->hasValidSession());
  // Once the session has expired, parameters come back as an empty list; this is not reported as
  // an exception.
  EXPECT_TRUE(facade->getParametersClient()->getParametersGroupSpace("config-environment").empty());

  auto second = OpenSession();
  EXPECT_TRUE(second->getAuthenticationClient()->getSessionInfo()->hasValidSession());
  // Ends the session with no change to the clock, which is how tests force a new refresh.
  sdk_->InvalidateSession();
  EXPECT_FALSE(second->getAuthenticationClient()->getSessionInfo()->hasValidSession());
}

TEST_F(StandInTest, ConfigEnvironmentCarriesTheServerUrlOfTheSettings) {
  Configure();
  // This default is static and shared by all instances, so it is set here rather than relying on
  // what an earlier test left.
  LocalCrvservices::SetDefaultServerUrl("");
  auto parameters = OpenSession()->getParametersClient();
  EXPECT_THAT(parameters->getParametersGroupSpace("config-environment"),
              ElementsAre(ParameterItem{"server-url", build::KX_SERVICE_URL}));
  EXPECT_TRUE(parameters->getParametersGroupSpace("other-group").empty());

  // --service-url changes what later sessions receive.
  LocalCrvservices::SetDefaultServerUrl("http://127.0.0.1:9999");
  // Opens another session on purpose, since the URL is picked up by sessions opened after the
  // change.
  EXPECT_THAT(OpenSession()->getParametersClient()->getParametersGroupSpace("config-environment"),
              ElementsAre(ParameterItem{"server-url", "http://127.0.0.1:9999"}));
  LocalCrvservices::SetDefaultServerUrl("");

  // The list given here is delivered whole and in its own order, and its server-url entry is used
  // in place of the default one.
  sdk_->SetConfigEnvironment({{"cdn", "x"}, {"server-url", "http://127.0.0.1:1/"}});
  EXPECT_THAT(OpenSession()->getParametersClient()->getParametersGroupSpace("config-environment"),
              ElementsAre(ParameterItem{"cdn", "x"}, ParameterItem{"server-url", "http://127.0.0.1:1/"}));
  // A group not asked for when the session opened is not loaded.
  EXPECT_TRUE(OpenSession({})->getParametersClient()->getParametersGroupSpace("config-environment").empty());
}

TEST_F(StandInTest, ConfigurationChecksWhatEachResultStandsFor) {
  struct Case {
    const char* what;
    // False leaves out initializeSdk, which must be reported ahead of any check of the values.
    bool initialize;
    // Spoils or extends an otherwise valid configuration, so the expected result can have only one
    // cause.
    std::function<void(GameConfig&, SystemConfig&)> change;
    std::string environment;
    ConfigureResult expected;
  };
  const Case cases[] = {
      {"valid", true, [](GameConfig&, SystemConfig&) {}, "prod", ConfigureResult::Success},
      {"not initialised", false, [](GameConfig&, SystemConfig&) {}, "prod", ConfigureResult::FirstPartyModulesNotLoaded},
      {"id not a GUID", true, [](GameConfig& g, SystemConfig&) { g.applicationId = "my-app"; }, "prod",
       ConfigureResult::ApplicationIdNotValid},
      {"nil id", true, [](GameConfig& g, SystemConfig&) { g.applicationId = "00000000-0000-0000-0000-000000000000"; },
       "prod", ConfigureResult::ApplicationIdNotValid},
      {"no build id", true, [](GameConfig& g, SystemConfig&) { g.applicationBuildId.clear(); }, "prod",
       ConfigureResult::ApplicationBuildIdNotValid},
      {"bad environment", true, [](GameConfig&, SystemConfig&) {}, "Prod Env", ConfigureResult::EnvironmentNotValid},
      {"no SKU", true, [](GameConfig& g, SystemConfig&) { g.eventConfig.gameSku.clear(); }, "prod",
       ConfigureResult::CorvanaGameSkuIsEmpty},
      {"trusted certificate", true,
       [](GameConfig&, SystemConfig& s) {
         // Made on the spot, so the certificate check has to parse a real PEM text to accept it.
         auto pair = service_emulator::MakeSelfSignedCertificate(nullptr);
         // Leaves only this lambda when it fails; the case then goes on without a certificate.
         ASSERT_TRUE(pair);
         s.httpConfig.trustedServerCertificates = {pair->certificatePem};
       },
       "prod", ConfigureResult::Success},
      {"broken certificate", true,
       [](GameConfig&, SystemConfig& s) { s.httpConfig.trustedServerCertificates = {"-----BEGIN CERTIFICATE-----\nxx"}; },
       "prod", ConfigureResult::TrustedServerCertificateIllformed},
  };
  for (const Case& c : cases) {
    // Adds the case's name to any failure inside this round, since all cases share the same lines.
    SCOPED_TRACE(c.what);
    LocalCrvservicesSettings settings;
    settings.environment = c.environment;
    Install(settings);
    if (c.initialize) initializeSdk();
    GameConfig game = ValidGame();
    SystemConfig system;
    c.change(game, system);
    EXPECT_EQ(configureSdk(game, system), c.expected);
    // A refused configuration must leave the SDK unconfigured, not half set up.
    EXPECT_EQ(sdk_->IsConfigured(), c.expected == ConfigureResult::Success);
  }
}

TEST_F(StandInTest, FailureSwitchesReachEveryFailurePath) {
  initializeSdk();
  // The third field is the result to hand back; configureSdk reports failure by its return value,
  // so code and text play no part here.
  sdk_->FailNext(LocalCall::ConfigureSdk, {0, "", ConfigureResult::FirstPartyConfigInfoMissing});
  EXPECT_EQ(configureSdk(ValidGame(), {}), ConfigureResult::FirstPartyConfigInfoMissing);
  EXPECT_EQ(configureSdk(ValidGame(), {}), ConfigureResult::Success);

  auto facade = std::make_shared<Facade>();
  // Must be set before the call it is meant for. Without a count, a switch is used up by one call.
  sdk_->FailNext(LocalCall::CreateUser, {17, "storage offline"});
  auto user = facade->getMobileUsersStorageClient()->createUser("Guest");
  FramesUntilDone(*user);
  EXPECT_FALSE(user->hasSucceeded());
  EXPECT_EQ(user->getError().code, 17);
  EXPECT_EQ(user->getDescription(), "storage offline");
  // The wrapper throws when a failed result is read, so callers have to ask hasSucceeded first.
  EXPECT_THROW(user->getResult(), CrvservicesError);

  // Only the next call failed.
  user = facade->getMobileUsersStorageClient()->createUser("Guest");
  FramesUntilDone(*user);
  ASSERT_TRUE(user->hasSucceeded());
  auto credentials = std::make_shared<PlayerCredentialsMobile>(user->getResult().mobileUserId);

  // A count of -1 keeps the switch on until ClearFailures, which is why both rounds of the loop
  // fail.
  sdk_->FailNext(LocalCall::CreateSession, {23, "session refused"}, -1);
  for (int i = 0; i < 2; ++i) {
    auto session = facade->createSession(credentials, {}, {"config-environment"}, {}, "", {});
    FramesUntilDone(*session);
    EXPECT_FALSE(session->hasSucceeded());
    EXPECT_EQ(session->getError().code, 23);
  }
  EXPECT_FALSE(facade->getAuthenticationClient()->getSessionInfo()->hasValidSession());
  // Without this the remaining createSession calls would also fail with 23 and hide the error they
  // are about.
  sdk_->ClearFailures();

  // Credentials of a user the SDK never made.
  auto stranger = std::make_shared<PlayerCredentialsMobile>(Guid::NewRandom().ToString());
  auto refused = facade->createSession(stranger, {}, {}, {}, "", {});
  FramesUntilDone(*refused);
  // An unknown user is reported through the finished result, whereas an object from another SDK
  // instance makes the call itself throw.
  EXPECT_EQ(refused->getError().code, LocalCrvservices::kErrorUnknownUser);

  auto session = facade->createSession(credentials, {}, {"config-environment"}, {}, "", {});
  FramesUntilDone(*session);
  ASSERT_TRUE(session->hasSucceeded());
  // This call has no asynchronous result, so an injected failure surfaces as an exception from the
  // call itself.
  sdk_->FailNext(LocalCall::GetParametersGroupSpace, {5, "parameters unavailable"});
  EXPECT_THROW(facade->getParametersClient()->getParametersGroupSpace("config-environment"), CrvservicesError);
  EXPECT_FALSE(facade->getParametersClient()->getParametersGroupSpace("config-environment").empty());

  sdk_->FailNext(LocalCall::ChangePlatformState);
  EXPECT_THROW(PlatformHelper::changeState(PlatformState::Suspended), CrvservicesError);
  PlatformHelper::changeState(PlatformState::Suspended);
  // Two changes were attempted but one is recorded: the failed call must leave no trace.
  EXPECT_THAT(sdk_->StateChanges(), ElementsAre(PlatformState::Suspended));

  // An event that fails is lost without an exception, so the caller goes on and the outbox holds
  // just the second one.
  sdk_->FailNext(LocalCall::PushEvent);
  facade->getEventClient()->pushEvent({"dropped", "{}"});
  facade->getEventClient()->pushEvent({"kept", "{}"});
  EXPECT_THAT(sdk_->Outbox(), ElementsAre(CustomEvent{"kept", "{}"}));

  sdk_->FailNext(LocalCall::InitializeSdk);
  EXPECT_THROW(initializeSdk(), CrvservicesError);
}

// Goes without Configure on purpose. The call still returns a result object, and the error arrives
// through it like any other failure.
TEST_F(StandInTest, UsersAndSessionsNeedAConfiguredSdk) {
  auto facade = std::make_shared<Facade>();
  auto user = facade->getMobileUsersStorageClient()->createUser("Guest");
  FramesUntilDone(*user);
  EXPECT_FALSE(user->hasSucceeded());
  EXPECT_EQ(user->getError().code, LocalCrvservices::kErrorNotConfigured);
}

TEST_F(StandInTest, TheOutboxKeepsTheLatestEventsAndTheLogKeepsNoSecret) {
  LocalCrvservicesSettings settings;
  // Five events go into three places, so the two oldest fall out and events 3, 4 and 5 remain,
  // oldest first.
  settings.outboxCapacity = 3;
  Install(settings);
  Configure();
  // Opened before the session, so lines logged while the ticket is being made are searched as
  // well.
  log::LogCapture capture;
  auto facade = OpenSession();
  auto info = facade->getAuthenticationClient()->getSessionInfo();
  auto events = facade->getEventClient();
  for (int i = 1; i <= 5; ++i) {
    // Puts the real ticket into the event's body, so a log line that printed the body would be
    // caught by the count below.
    events->pushEvent({"event." + std::to_string(i), R"({"ticket":")" + info->getTicket() + R"("})"});
  }
  auto outbox = sdk_->Outbox();
  ASSERT_EQ(outbox.size(), 3u);
  EXPECT_EQ(outbox.front().name, "event.3");
  EXPECT_EQ(outbox.back().name, "event.5");
  // Proves that events are logged by name. Otherwise the two zero counts could pass simply because
  // nothing was written.
  EXPECT_TRUE(capture.Contains("\"event.5\""));
  EXPECT_EQ(capture.Count(info->getTicket()), 0u);
  EXPECT_EQ(capture.Count(info->getSessionId()), 0u);
  sdk_->ClearOutbox();
  EXPECT_TRUE(sdk_->Outbox().empty());
}

// Counts the releases of each handle, to show that an object gives its
// handle back exactly once.
class CountingNative : public LocalCrvservices {
 public:
  using LocalCrvservices::LocalCrvservices;
  // The count is taken in a block of its own, so the mutex is free again before the base class
  // does its work and the two never hold locks together through this path.
  void Release(NativeHandle handle) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++releases[handle];
    }
    LocalCrvservices::Release(handle);
  }
  // Adds up all releases and also checks that no handle was released twice, so a total can't look
  // right by accident.
  int TotalReleases() {
    std::lock_guard<std::mutex> lock(mutex);
    int total = 0;
    for (auto& [handle, count] : releases) {
      EXPECT_EQ(count, 1) << "handle " << handle;
      total += count;
    }
    return total;
  }
  // Needed because the test disposes a facade from several threads, and each may end up in
  // Release.
  std::mutex mutex;
  std::map<NativeHandle, int> releases;
};

TEST_F(StandInTest, ObjectsReleaseTheirOwnHandleOnceAndBorrowedOnesNever) {
  auto counting = std::make_shared<CountingNative>();
  SetNativeCrvservices(counting);
  auto facade = std::make_shared<Facade>();
  auto client = facade->getMobileUsersStorageClient();
  auto info = facade->getAuthenticationClient()->getSessionInfo();
  // Clients are borrowed from the facade, which alone owns a handle that has to be given back.
  EXPECT_FALSE(client->ownsHandle());
  EXPECT_TRUE(facade->ownsHandle());
  size_t live = counting->LiveHandleCount();
  // The authentication client was a temporary and is already gone, yet its handle still counts: it
  // lives as long as the facade's.
  EXPECT_EQ(live, 4u);  // the facade, two clients and the session information

  // Disposing from several threads at once releases once.
  std::vector<std::thread> threads;
  // The lambda refers to the local facade, so the threads must be joined before it can go out of
  // scope.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { facade->Dispose(); });
  for (auto& t : threads) t.join();
  facade->Dispose();
  EXPECT_TRUE(facade->IsDisposed());
  // One release clears all four handles, because the children's go with the facade's.
  EXPECT_EQ(counting->TotalReleases(), 1);
  EXPECT_EQ(counting->LiveHandleCount(), 0u);

  // Using a disposed object, or a child of one, throws instead of crashing.
  EXPECT_THROW(facade->getEventClient(), CrvservicesError);
  EXPECT_THROW(info->hasValidSession(), CrvservicesError);
  EXPECT_THROW(client->createUser("Guest"), CrvservicesError);

  // Dropping the children releases nothing; dropping an owner releases it.
  client.reset();
  info.reset();
  {
    auto credentials = std::make_shared<PlayerCredentialsMobile>(Guid::NewRandom().ToString());
    // Credentials stand alone and own their handle, so one is live inside this block and it is
    // released at the closing brace.
    EXPECT_EQ(counting->LiveHandleCount(), 1u);
  }
  // The facade and the credentials make two. Any release by the dropped client or info would have
  // raised the total.
  EXPECT_EQ(counting->TotalReleases(), 2);
  EXPECT_EQ(counting->LiveHandleCount(), 0u);
}

TEST_F(StandInTest, AChildKeepsItsFacadeAlive) {
  // The facade is a temporary with no other owner here, so it would be destroyed at the end of
  // this statement if the client did not hold on to it.
  auto client = std::make_shared<Facade>()->getEventClient();
  EXPECT_NO_THROW(client->pushEvent({"still.there", "{}"}));
  // The two are the facade and its event client. Dropping the client drops the last reference to
  // the facade, and both handles go.
  EXPECT_EQ(sdk_->LiveHandleCount(), 2u);
  client.reset();
  EXPECT_EQ(sdk_->LiveHandleCount(), 0u);
}

TEST_F(StandInTest, CredentialsOfAnotherSdkInstanceAreRefused) {
  auto facade = std::make_shared<Facade>();
  // Never installed as the process-wide SDK. Handles mean something just to the instance that
  // issued them, so mixing two must be refused rather than looked up.
  auto other = std::make_shared<LocalCrvservices>();
  auto foreign = std::make_shared<PlayerCredentialsMobile>(other, Guid::NewRandom().ToString());
  EXPECT_THROW(facade->createSession(foreign, {}, {}, {}, "", {}), CrvservicesError);
}

TEST_F(StandInTest, InitialisationLogsTheActivityHandOver) {
  log::LogCapture capture;
  initializeSdk();
  EXPECT_TRUE(capture.Has(log::Level::Info, "Injecting current Activity to CrvServices SDK..."));
  EXPECT_TRUE(capture.Has(log::Level::Info, "CrvServices SDK init done: 0"));
  EXPECT_TRUE(sdk_->IsInitialized());
  uninitializeSdk();
  EXPECT_FALSE(sdk_->IsInitialized());
  // Uninitialising is counted as well as undone, so tests can tell that it ran once.
  EXPECT_EQ(sdk_->UninitializeCount(), 1);
}

}  // namespace
}  // namespace kx::crvservices
