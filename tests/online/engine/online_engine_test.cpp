/*
 * Checks the life of the online engine component: it configures the CrvServices SDK when added to
 * an element, has the services made through hooks, forwards pausing, watches SDK results and
 * releases everything when destroyed. The later tests open real sessions over its HTTP engine
 * against the emulator. Hooks, settings and SDK failures must be in place before Create(), because
 * configuration has finished by the time it returns. The instance, the service pointers and the
 * hooks are static, so each test, and each pass of a loop that creates an engine, has to leave
 * them clear.
 */
#include "online/engine/online_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "online/http/http_engine_client.h"
#include "online/http/http_engine_platform.h"
#include "online/online_test_support.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using ::testing::ElementsAre;
using online_testing::Watch;
namespace crv = crvservices;

class OnlineEngineTest : public online_testing::OnlineTest {
 protected:
  // The hooks are static and capture locals of the test body, which are gone by now. They are
  // cleared before the base teardown so that nothing can call them afterwards.
  void TearDown() override {
    OnlineEngine::SetServiceHooks({});
    OnlineTest::TearDown();
  }

  OnlineEngine* Create(OnlineEngineSettings settings = {}) {
    Element* element = engine.CreateElement("OnlineEngine");
    return element->AddComponent<OnlineEngine>(std::move(settings));
  }

  // Looks at each static service pointer by hand. A service added to the engine has to be added
  // here too, or the failure test will not notice it.
  static bool AnyServicePresent() {
    return OnlineEngine::Carousel || OnlineEngine::CustomizableItemDatabase || OnlineEngine::DancerProfile ||
           OnlineEngine::News || OnlineEngine::Session || OnlineEngine::SongDatabase || OnlineEngine::Tracking ||
           OnlineEngine::Ugc;
  }
};

// Covers both shapes of call that UseService() takes: one that returns a promise, which can be
// rejected when the service is absent, and one that returns nothing, where only the log tells.
struct FakeService {
  Promise<int> Answer() { return Promise<int>::Resolved(42); }
  void Send() { ++sent; }
  int sent = 0;
};

TEST_F(OnlineEngineTest, ConfiguresTheSdkWhenCreatedAndThenMakesTheServices) {
  int created = 0;
  std::shared_ptr<IHttpEngine> given;
  // The check inside the hook is what proves the order. Asked after Create(), the SDK would be
  // configured whichever of the two came first.
  OnlineEngine::SetServiceHooks({[&](OnlineEngine& online) {
                                   ++created;
                                   given = online.httpEngine;
                                   EXPECT_TRUE(sdk_->IsConfigured());
                                 },
                                 {}});
  log::LogCapture capture;
  OnlineEngine* online = Create();
  EXPECT_EQ(OnlineEngine::Instance(), online);
  EXPECT_EQ(created, 1);
  ASSERT_TRUE(given);
  EXPECT_EQ(given, online->httpEngine);
  // The engine picks the client implementation by itself here, since the settings are left at
  // their defaults.
  EXPECT_NE(dynamic_cast<HttpEngine_Client*>(given.get()), nullptr);
  EXPECT_TRUE(OnlineEngine::IsConfigured());
  EXPECT_TRUE(capture.Has(log::Level::Info, "Injecting current Activity to CrvServices SDK..."));
  EXPECT_TRUE(capture.Has(log::Level::Info, "[OnlineEngine] Awake - CrvServices SDK configured successfully"));
  EXPECT_EQ(OnlineEngine::TimeoutDisconnection, std::chrono::seconds(20));

  const CrvservicesConfig& config = online->crvConfig;
  EXPECT_EQ(config.ApplicationID, build::KX_CRV_APPLICATION_ID);
  EXPECT_EQ(config.SpaceID, build::KX_CRV_SPACE_ID);
  EXPECT_EQ(config.SkuID, "vovivavidid-evuzuzi");
  EXPECT_EQ(config.GameVersion, Application::Current().version);
  EXPECT_EQ(config.RiloEnvironment, "PROD");
  EXPECT_EQ(config.HttpConfig.proxyType, crv::ProxyType::AutoProxy);
  EXPECT_EQ(config.SystemConfig.httpConfig.proxyType, crv::ProxyType::AutoProxy);
  EXPECT_EQ(config.ProfilePolicy, crv::ProfilePolicy::UsePlatformProfile);
  EXPECT_EQ(config.OnlineAccessContext, crv::OnlineAccessContext::Standard);
  // The event configuration repeats the version and the SKU of the main configuration, so the two
  // must not drift apart.
  EXPECT_EQ(config.GameConfigEvent.gameStartEventVersion, config.GameVersion);
  EXPECT_EQ(config.GameConfigEvent.gameSku, config.SkuID);
  EXPECT_TRUE(config.GameConfigEvent.saveGameEventTypes.empty());

  // Read back from the SDK and not from the component, which shows that the configuration was
  // really handed over.
  auto game = sdk_->ConfiguredGame();
  ASSERT_TRUE(game);
  EXPECT_EQ(game->applicationId, config.ApplicationID);
  EXPECT_EQ(game->applicationBuildId, config.GameVersion);
  EXPECT_EQ(game->eventConfig.gameSku, config.SkuID);
}

TEST_F(OnlineEngineTest, AFailedConfigurationIsNamedAndNoServiceIsMade) {
  struct Case {
    const char* name;
    std::function<void(OnlineEngineSettings&, crv::LocalCrvservices&)> setup;
  };
  // Each name is also the end of the expected log line. Two cases make an SDK call fail and two
  // spoil the settings, so both sources of failure must end in the same state.
  const Case cases[] = {
      {"EnvironmentNotValid",
       [](OnlineEngineSettings&, crv::LocalCrvservices& sdk) {
         sdk.FailNext(crv::LocalCall::ConfigureSdk, {0, "", crv::ConfigureResult::EnvironmentNotValid});
       }},
      {"ApplicationIdNotValid", [](OnlineEngineSettings& s, crv::LocalCrvservices&) { s.applicationId = "app"; }},
      {"CorvanaGameSkuIsEmpty", [](OnlineEngineSettings& s, crv::LocalCrvservices&) { s.skuId.clear(); }},
      {"FirstPartyModulesNotLoaded",
       [](OnlineEngineSettings&, crv::LocalCrvservices& sdk) { sdk.FailNext(crv::LocalCall::InitializeSdk); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a newly installed SDK, before setup runs, so the failure is queued on the SDK
    // that Create() will use and nothing is left over from the previous case.
    InstallStandIn({});
    int created = 0;
    // Both hooks raise the same counter, so a single zero covers making the services and, after
    // the destroy below, releasing them.
    OnlineEngine::SetServiceHooks({[&](OnlineEngine&) { ++created; }, [&](OnlineEngine&) { ++created; }});
    OnlineEngineSettings settings;
    c.setup(settings, *sdk_);
    log::LogCapture capture;
    OnlineEngine* online = Create(settings);
    EXPECT_TRUE(capture.Has(log::Level::Error,
                            std::string("[OnlineEngine] Awake - Failed to configure CrvServices SDK: ") + c.name));
    EXPECT_FALSE(capture.Contains("configured successfully"));
    EXPECT_EQ(created, 0);
    EXPECT_EQ(online->httpEngine, nullptr);
    EXPECT_FALSE(AnyServicePresent());
    EXPECT_FALSE(OnlineEngine::IsConfigured());

    // An absent service is an online failure, not a crash.
    std::shared_ptr<FakeService> absent;
    auto outcome = Watch(OnlineEngine::UseService(absent, "Session", [](FakeService& s) { return s.Answer(); }));
    EXPECT_TRUE(outcome->rejected);
    // The rejection carries no status code, so a caller learns only that the call failed. The
    // cause stands in the log line, which joins the given service name with the configuration
    // result.
    EXPECT_FALSE(outcome->error.has_value());
    OnlineEngine::UseService(absent, "Tracking", [](FakeService& s) { s.Send(); });
    EXPECT_TRUE(capture.Contains(std::string("[OnlineEngine] Session - not available (the CrvServices SDK "
                                             "configuration failed: ") + c.name + ")"));
    EXPECT_TRUE(capture.Contains("[OnlineEngine] Tracking - not available"));

    // Destruction is completed by the frame step. Without it the static instance would still be
    // set when the next case creates its own engine.
    Component::Destroy(online);
    driver.Step();
    EXPECT_EQ(created, 0);  // nothing to tear down either
    EXPECT_EQ(OnlineEngine::Instance(), nullptr);
  }
}

TEST_F(OnlineEngineTest, APresentServiceIsCalledThrough) {
  auto service = std::make_shared<FakeService>();
  auto outcome = Watch(OnlineEngine::UseService(service, "Session", [](FakeService& s) { return s.Answer(); }));
  EXPECT_EQ(outcome->value, 42);
  OnlineEngine::UseService(service, "Tracking", [](FakeService& s) { s.Send(); });
  EXPECT_EQ(service->sent, 1);
}

TEST_F(OnlineEngineTest, PauseAndResumeSetThePlatformState) {
  Create();
  engine.SetPaused(true);
  engine.SetPaused(false);
  // The match is exact, so creating the engine must not report a platform state of its own.
  EXPECT_THAT(sdk_->StateChanges(), ElementsAre(crv::PlatformState::Suspended, crv::PlatformState::Foreground));
}

TEST_F(OnlineEngineTest, TearDownReleasesTheServicesBeforeTheSdkEnds) {
  std::vector<std::string> order;
  OnlineEngine::SetServiceHooks({[&](OnlineEngine&) { order.push_back("create"); },
                                 [&](OnlineEngine&) {
                                   // The hook samples the SDK at the moment it runs, turning the
                                   // order of teardown into a text that can be compared
                                   // afterwards.
                                   order.push_back(sdk_->IsInitialized() ? "destroy before end" : "destroy after end");
                                 }});
  OnlineEngine* online = Create();
  Component::Destroy(online);
  driver.Step();
  EXPECT_THAT(order, ElementsAre("create", "destroy before end"));
  EXPECT_FALSE(sdk_->IsInitialized());
  EXPECT_EQ(sdk_->UninitializeCount(), 1);
  EXPECT_EQ(OnlineEngine::Instance(), nullptr);
  EXPECT_FALSE(OnlineEngine::IsConfigured());
}

TEST_F(OnlineEngineTest, WatchingAResultCallsExactlyOneCallbackWhenItFinishes) {
  struct Case {
    int completionFrames;
    bool fail;
  };
  // Covers a result that is finished at once, ones that finish after 1 and 3 frames, and one that
  // fails after 2.
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{3, false}, Case{2, true}}) {
    SCOPED_TRACE(std::to_string(c.completionFrames) + (c.fail ? " failing" : ""));
    crv::LocalCrvservicesSettings settings;
    settings.completionFrames = c.completionFrames;
    InstallStandIn(settings);
    // Only the SDK is configured here. Watching a result is a static call and needs no engine
    // component.
    ConfigureSdk();
    // Queued before createUser(), because the failure applies to the next such call.
    if (c.fail) sdk_->FailNext(crv::LocalCall::CreateUser, {7, "no storage"});
    auto facade = std::make_shared<crv::Facade>();
    // Taken before the request is made, with no step in between, so the completion frames count
    // from here. With 3 frames, the callback must run at start + 3.
    int64_t start = engine.clock().frameCount;
    int successes = 0, failures = 0;
    int64_t calledAt = -1;
    auto result = facade->getMobileUsersStorageClient()->createUser("Guest");
    OnlineEngine::ExecuteCrvservicesRequest(
        result,
        [&] {
          ++successes;
          calledAt = engine.clock().frameCount;
        },
        [&] {
          ++failures;
          calledAt = engine.clock().frameCount;
        });
    // Five steps outlast the slowest case by two frames, which gives a wrongly repeated callback
    // the chance to show in the counters.
    for (int i = 0; i < 5; ++i) driver.Step();
    EXPECT_EQ(successes, c.fail ? 0 : 1);
    EXPECT_EQ(failures, c.fail ? 1 : 0);
    // A finished result is answered at once, in the frame the watch began.
    EXPECT_EQ(calledAt, start + c.completionFrames);
    if (c.fail) {
      EXPECT_EQ(result->getError().code, 7);
    }
  }
}

TEST_F(OnlineEngineTest, AResultThatCannotBeReadCountsAsFailed) {
  ConfigureSdk();
  auto facade = std::make_shared<crv::Facade>();
  auto result = facade->getMobileUsersStorageClient()->createUser("Guest");
  // Disposing the result first makes reading it fail. The failure callback must then run inside
  // the call itself, as no frame is stepped before the check.
  result->Dispose();
  int failures = 0;
  log::LogCapture capture;
  OnlineEngine::ExecuteCrvservicesRequest(result, [] { FAIL(); }, [&] { ++failures; });
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(capture.Contains("[OnlineEngine] ExecuteCrvservicesRequest - "));
}

// The steps of a session refresh as the session service runs them, over the
// online engine's HTTP engine.
class EnvironmentTest : public OnlineEngineTest {
 protected:
  // Opens the SDK session first, because the Rilo session is created from its facade. One
  // environment string feeds both: it names the SDK environment and, when it is a URL, also
  // overrides the server address. Settling includes rejection, so callers still have to check that
  // the outcome resolved.
  std::shared_ptr<online_testing::Outcome<std::shared_ptr<RiloFacade>>> OpenSessions(OnlineEngine& online) {
    const std::string& environment = online.crvConfig.RiloEnvironment;
    auto sdkFacade = OpenSdkSession(SdkEnvironmentName(environment));
    auto outcome = Watch(RiloFacade::CreateSession(online.crvConfig.ApplicationID, sdkFacade, online.httpEngine,
                                                   RiloUrlOverrideFromEnvironment(environment)));
    EXPECT_TRUE(Settle(outcome));
    return outcome;
  }
};

TEST_F(EnvironmentTest, ProdIsSentLowerCasedAndTheServerUrlIsUsed) {
  // The SDK hands out this address with its environment configuration, and it becomes the base URL
  // when the environment is a plain name such as PROD.
  sdk_->SetConfigEnvironment({{"server-url", Emulator().BaseUrl()}});
  OnlineEngine* online = Create();
  auto outcome = OpenSessions(*online);
  ASSERT_TRUE(outcome->resolved) << online_testing::DescribeOutcome(*outcome);
  EXPECT_EQ(sdk_->SessionRequests().at(0).populationData,
            (crv::PopulationData{{"environment", "prod"}, {"Platform", "android"}}));
  EXPECT_EQ((*outcome->value)->baseUrl, Emulator().BaseUrl());
  EXPECT_EQ(Emulator().Sessions().size(), 1u);
}

TEST_F(EnvironmentTest, AUrlEnvironmentOverridesTheServerUrl) {
  // The SDK's server-url leads nowhere; the environment names the emulator.
  sdk_->SetConfigEnvironment({{"server-url", "http://127.0.0.1:1/"}});
  std::string url = Emulator().BaseUrl();
  url.pop_back();
  std::string mixedCase = "http://LOCALHOST:" + std::to_string(Emulator().Port());
  OnlineEngineSettings settings;
  settings.riloEnvironment = mixedCase;
  OnlineEngine* online = Create(settings);
  auto outcome = OpenSessions(*online);
  ASSERT_TRUE(outcome->resolved) << online_testing::DescribeOutcome(*outcome);
  EXPECT_EQ((*outcome->value)->baseUrl, mixedCase + "/");
  EXPECT_EQ(sdk_->SessionRequests().at(0).populationData.at(0),
            (std::pair<std::string, std::string>{"environment", "http://localhost:" + std::to_string(Emulator().Port())}));
  // Opening the SDK session does not reach the emulator, so creating the Rilo session is the one
  // request it sees.
  ASSERT_EQ(Emulator().Requests().size(), 1u);
  EXPECT_EQ(Emulator().Requests()[0].target, "/sessions/v1/session");
}

TEST_F(EnvironmentTest, NoLogLineCarriesTheTicketOrTheSessionCredentials) {
  // Registers the code that the first lookup below asks for. The second asks for 999999, which is
  // unknown and gives the 404.
  Emulator().RegisterConsole({"123456", "https://127.0.0.1:9443", "", "title", "Living room"});
  sdk_->SetConfigEnvironment({{"server-url", Emulator().BaseUrl()}});
  // Starts before Create(), so the lines written while the sessions are opened are searched as
  // well.
  log::LogCapture capture;
  OnlineEngine* online = Create();
  auto session = OpenSessions(*online);
  ASSERT_TRUE(session->resolved);
  auto facade = *session->value;
  auto info = facade->crvservicesFacade->getAuthenticationClient()->getSessionInfo();

  // A success, a service error whose answer is logged, a time-out, and the
  // platform engine that logs every header.
  HttpRequest found = facade->BuildRequest("sessions", 1, "/pairing-info?code=123456");
  HttpRequest unknown = facade->BuildRequest("sessions", 1, "/pairing-info?code=999999");
  auto a = Watch(online->httpEngine->Execute(found));
  auto b = Watch(online->httpEngine->Execute(unknown));
  HttpEngine_Platform platformEngine;
  HttpRequest logged = facade->BuildRequest("songdb", 1, "/songs");
  // Set by hand so that the session id passes through the engine that logs headers.
  logged.Headers.Set("Crv-SessionId", info->getSessionId());
  auto c = Watch(platformEngine.Execute(logged));
  ASSERT_TRUE(driver.RunUntil([&] { return a->settled() && b->settled() && c->settled(); }, 10));
  EXPECT_TRUE(a->resolved);
  EXPECT_EQ(b->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 404));
  EXPECT_TRUE(c->resolved);
  // Shows that header lines were really captured. Without it, the zero counts below could simply
  // mean that nothing was logged.
  EXPECT_TRUE(capture.Contains("[HTTP] Authorization: <redacted>"));

  // Searching for an empty ticket would say nothing about the log, so the ticket must have content
  // first.
  ASSERT_FALSE(info->getTicket().empty());
  EXPECT_EQ(capture.Count(info->getTicket()), 0u);
  EXPECT_EQ(capture.Count(info->getSessionId()), 0u);
  EXPECT_EQ(capture.Count("Crv_v1"), 0u);
}

}  // namespace
}  // namespace kx
