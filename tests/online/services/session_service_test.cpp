#include "online/services/session_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "online/sdk/guid.h"
#include "online/services/services_test_support.h"
#include "online/services/tracking_service.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using ::testing::ElementsAre;
using LightJSON::JSON;
using online_testing::DescribeOutcome;
using online_testing::RecordedHeader;
using online_testing::Watch;
namespace crv = crvservices;

class SessionServiceTest : public online_testing::ServicesTest {
 protected:
  // Position of the first log line holding `fragment`; -1 when none.
  static long LineOf(const log::LogCapture& capture, const std::string& fragment) {
    auto lines = capture.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].text.find(fragment) != std::string::npos) return static_cast<long>(i);
    }
    // As -1 sorts before every real position, a caller comparing two positions must first check
    // that the earlier one was found.
    return -1;
  }
};

TEST_F(SessionServiceTest, AFirstRefreshOpensAGuestUserThenAnSdkSessionThenAControllerSession) {
  StartOnline();
  // The statistics send their event from inside the refresh, as the app's do.
  int localizationEvents = 0;
  // Sending the event calls Refresh again while the outer refresh is still running, which must
  // join the work in flight and not open a second session.
  OnlineStatisticsHooks::GameLocalization = [&] {
    ++localizationEvents;
    auto json = JSON::Object();
    json->SetField("platformLanguage", "fr");
    OnlineEngine::Tracking->SendEvent("game.localization", json);
  };
  log::LogCapture capture;
  auto session = RefreshAndWait();
  ASSERT_TRUE(session);

  ASSERT_EQ(sdk_->CreatedUsers().size(), 1u);
  const std::string userId = sdk_->CreatedUsers()[0];
  ASSERT_EQ(sdk_->SessionRequests().size(), 1u);
  const auto request = sdk_->SessionRequests()[0];
  EXPECT_EQ(request.mobileUserId, userId);
  EXPECT_TRUE(request.applicationGroups.empty());
  EXPECT_THAT(request.spaceGroups, ElementsAre("config-environment"));
  EXPECT_EQ(request.connectionMetadata, "");
  // The entries are compared in order, with the environment first; the URL environment test relies
  // on that by reading entry 0.
  EXPECT_EQ(request.populationData, (crv::PopulationData{{"environment", "prod"}, {"Platform", "android"}}));

  // One controller session, for that SDK session, even though the
  // statistics event refreshed while it was being opened.
  ASSERT_EQ(Emulator().Sessions().size(), 1u);
  const auto opened = Emulator().Sessions()[0];
  ASSERT_EQ(Emulator().Requests().size(), 1u);
  EXPECT_EQ(Emulator().Requests()[0].target, "/sessions/v1/session");

  long userLine = LineOf(capture, "[SessionService] RefreshCrvservicesSession - User created ");
  long sessionLine = LineOf(capture, "[SessionService] RefreshCrvservicesSession - Crvservices session created.");
  long baseUrlLine = LineOf(capture, "RILO base url: ");
  EXPECT_TRUE(capture.Has(log::Level::Info,
                          "[SessionService] RefreshCrvservicesSession - User created " + userId + " IsGuest: True"));
  // Once the user line is known to exist, the two comparisons below also prove the other lines
  // present, since a missing one would be -1.
  EXPECT_GE(userLine, 0);
  EXPECT_LT(userLine, sessionLine);
  EXPECT_LT(sessionLine, baseUrlLine);

  auto info = session->CrvservicesFacade->getAuthenticationClient()->getSessionInfo();
  EXPECT_FALSE(session->CrvTicket.empty());
  EXPECT_EQ(session->CrvTicket, info->getTicket());
  EXPECT_EQ(session->AuthorizationHeader, "Crv_v1 " + session->CrvTicket);
  EXPECT_TRUE(crv::IsGuidText(session->SessionId));
  EXPECT_EQ(session->SessionId, info->getSessionId());
  EXPECT_TRUE(crv::IsGuidText(session->ProfileId));
  EXPECT_EQ(session->ProfileId, info->getProfileId());
  EXPECT_FALSE(session->Name.empty());
  EXPECT_EQ(session->Name, info->getNameOnPlatform());
  ASSERT_TRUE(session->RiloFacade);
  EXPECT_EQ(session->RiloFacade->riloSessionId, opened.sessionId);
  EXPECT_EQ(session->RiloFacade->baseUrl, Emulator().BaseUrl());
  // The emulator's record shows what was sent over HTTP, so these two lines tie the controller
  // session to this very SDK session and its ticket.
  EXPECT_EQ(opened.sdkSessionId, session->SessionId);
  EXPECT_EQ(opened.ticket, session->CrvTicket);
  ASSERT_TRUE(session->UserCredentials);
  EXPECT_EQ(session->UserCredentials->mobileUserId(), userId);

  EXPECT_EQ(localizationEvents, 1);
  // The event is looked for in the outbox after one more frame.
  driver.Step();
  auto outbox = sdk_->Outbox();
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(outbox[0], (crv::CustomEvent{"game.localization", R"({"platformLanguage":"fr"})"}));
}

TEST_F(SessionServiceTest, ASecondRefreshWithBothSessionsValidSendsNothing) {
  StartOnline();
  auto first = RefreshAndWait();
  ASSERT_TRUE(first);
  Emulator().ClearRequests();

  auto outcome = Watch(Session().Refresh());
  EXPECT_TRUE(outcome->resolved);  // at once, without a frame
  ASSERT_TRUE(outcome->value);
  // The same facade object is expected, not just an equal one: a valid controller session is
  // reused.
  EXPECT_EQ(outcome->value->RiloFacade, first->RiloFacade);
  EXPECT_EQ(outcome->value->CrvTicket, first->CrvTicket);
  // Some frames pass so that a request sent late would still be counted. The SDK counts stay at 1
  // from the first refresh, while the HTTP list was cleared and must stay empty.
  driver.StepSeconds(0.2);
  EXPECT_EQ(sdk_->CreatedUsers().size(), 1u);
  EXPECT_EQ(sdk_->SessionRequests().size(), 1u);
  EXPECT_EQ(Emulator().Requests().size(), 0u);
}

// Losing the SDK session restarts the whole chain. The old controller session was opened with the
// old ticket, so it is replaced as well.
TEST_F(SessionServiceTest, AnInvalidSdkSessionLeadsToANewGuestUserAndANewControllerSession) {
  StartOnline();
  auto first = RefreshAndWait();
  ASSERT_TRUE(first);
  sdk_->InvalidateSession();

  auto second = RefreshAndWait();
  ASSERT_TRUE(second);
  ASSERT_EQ(sdk_->CreatedUsers().size(), 2u);
  EXPECT_EQ(second->UserCredentials->mobileUserId(), sdk_->CreatedUsers()[1]);
  EXPECT_EQ(sdk_->SessionRequests().size(), 2u);
  EXPECT_NE(second->CrvTicket, first->CrvTicket);
  ASSERT_TRUE(second->RiloFacade);
  EXPECT_NE(second->RiloFacade, first->RiloFacade);
  ASSERT_EQ(Emulator().Sessions().size(), 2u);
  EXPECT_EQ(second->RiloFacade->riloSessionId, Emulator().Sessions()[1].sessionId);
  EXPECT_EQ(Emulator().Sessions()[1].ticket, second->CrvTicket);
  // The copy handed out before still names the sessions it was given.
  EXPECT_EQ(first->RiloFacade->riloSessionId, Emulator().Sessions()[0].sessionId);
}

TEST_F(SessionServiceTest, OverlappingRefreshesShareTheStepsInFlight) {
  StartOnline();
  // Both calls are made before any frame runs, so the second finds the first one's user creation
  // pending and must wait for it.
  auto a = Watch(Session().Refresh());
  auto b = Watch(Session().Refresh());
  ASSERT_TRUE(Settle(a));
  ASSERT_TRUE(Settle(b));
  ASSERT_TRUE(a->resolved && b->resolved);
  EXPECT_EQ(sdk_->CreatedUsers().size(), 1u);
  EXPECT_EQ(sdk_->SessionRequests().size(), 1u);
  EXPECT_EQ(Emulator().Sessions().size(), 1u);
  EXPECT_EQ(a->value->RiloFacade, b->value->RiloFacade);
}

TEST_F(SessionServiceTest, AControllerSessionOpenedForAReplacedSdkSessionIsNotKept) {
  // SDK results take many frames, so that the first controller session
  // answers while the second guest user is still being made.
  crv::LocalCrvservicesSettings slow;
  slow.completionFrames = 2000;
  InstallStandIn(slow);
  StartOnline();
  Emulator().SetFault("session", "delay:100");
  log::LogCapture capture;
  // Progress is counted in frames because each SDK result needs 2000 of them. The cap of 100000
  // turns a condition that never holds into a failed assertion instead of a hang.
  auto stepUntil = [&](const std::function<bool()>& condition) {
    for (int i = 0; i < 100000 && !condition(); ++i) driver.Step();
    return condition();
  };

  auto first = Watch(Session().Refresh());
  // This line is logged after the SDK session is created, so the controller session for it is now
  // being opened and the 100 delay holds its answer back.
  ASSERT_TRUE(stepUntil([&] { return capture.Contains("RILO base url: "); }));
  sdk_->InvalidateSession();
  auto second = Watch(Session().Refresh());
  // The first caller still gets the session it asked for, although the SDK session behind it has
  // been replaced.
  ASSERT_TRUE(Settle(first));
  ASSERT_TRUE(first->resolved) << DescribeOutcome(*first);
  EXPECT_FALSE(second->settled());
  // The late answer must not be stored: the service would otherwise offer a controller session
  // tied to the old ticket.
  EXPECT_FALSE(Session().session().RiloFacade);

  // The second "created" line marks the SDK session of the second refresh, after which its
  // controller session can be opened.
  ASSERT_TRUE(stepUntil([&] { return capture.Count("Crvservices session created.") == 2; }));
  ASSERT_TRUE(Settle(second));
  ASSERT_TRUE(second->resolved) << DescribeOutcome(*second);
  EXPECT_NE(second->value->RiloFacade, first->value->RiloFacade);
  EXPECT_EQ(second->value->RiloFacade->authorizationHeader, "Crv_v1 " + second->value->CrvTicket);
  EXPECT_EQ(Session().session().RiloFacade, second->value->RiloFacade);
  // Both posts reached the emulator; the first session was opened there but dropped by the
  // service.
  EXPECT_EQ(Emulator().Sessions().size(), 2u);
}

TEST_F(SessionServiceTest, TheSessionPostCarriesTheMobileInfoOnlyWithARegistrationId) {
  for (const char* registrationId : {"", "push-token-7"}) {
    SCOPED_TRACE(registrationId);
    std::string id = registrationId;
    // The provider holds its own copy of the id, so it does not depend on this loop variable.
    RiloFacade::SetRegistrationIdProvider([id] { return id; });
    // The engine is started and stopped in each pass. A service that kept its session from the
    // first pass would send no post in the second.
    StartOnline();
    Emulator().ClearRequests();
    ASSERT_TRUE(RefreshAndWait());
    ASSERT_EQ(Emulator().Requests().size(), 1u);
    const auto posted = Emulator().Requests()[0];
    EXPECT_EQ(posted.method, "POST");
    EXPECT_EQ(posted.target, "/sessions/v1/session");
    EXPECT_EQ(Emulator().Sessions().back().hasMobileInfo, !id.empty());
    if (id.empty()) {
      EXPECT_TRUE(posted.body.empty());
      // Without a registration id the post has no body, and so it must not declare a content type
      // either.
      EXPECT_EQ(RecordedHeader(posted, "Content-Type"), nullptr);
    } else {
      auto body = JSON::Parse(posted.body);
      ASSERT_TRUE(body);
      EXPECT_EQ(body->GetFieldAsObject("mobileInfo")->GetFieldAsString("firstPartyToken"), id);
    }
    StopOnline();
  }
}

TEST_F(SessionServiceTest, AnEnvironmentThatIsAUrlReplacesTheServerUrl) {
  OnlineEngineSettings settings = Settings();
  std::string url = Emulator().BaseUrl();
  // The last character of the base URL is cut off, and the facade is expected to have the full URL
  // again, so the service has to complete an environment given this way.
  settings.riloEnvironment = url.substr(0, url.size() - 1);
  StartOnline(settings);
  // Whatever the SDK says, the environment names the service.
  sdk_->SetConfigEnvironment({{"server-url", "http://127.0.0.1:1/"}});
  auto session = RefreshAndWait();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->RiloFacade->baseUrl, url);
  EXPECT_EQ(Emulator().Sessions().size(), 1u);
  ASSERT_EQ(sdk_->SessionRequests().size(), 1u);
  // The population data carries the environment as it was configured, without the character that
  // the base URL gets back.
  EXPECT_EQ(sdk_->SessionRequests()[0].populationData.at(0),
            (std::pair<std::string, std::string>{"environment", settings.riloEnvironment}));
}

TEST_F(SessionServiceTest, SdkFailuresAreLoggedAndRejectWithoutAValueAndTheNextRefreshStartsAgain) {
  struct Case {
    crv::LocalCall call;
    std::string logLine;
  };
  const Case cases[] = {
      {crv::LocalCall::CreateUser, "[SessionService] RefreshCrvservicesSession - Failed to create user 42: no network"},
      {crv::LocalCall::CreateSession, "[SessionService] CreateSession - Fail 42: no network"},
  };
  StartOnline();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine);
    // The first case leaves valid sessions behind. If they stayed valid, the refresh of the second
    // case would call nothing and the prepared failure would not be reached.
    sdk_->InvalidateSession();
    const size_t sessionsBefore = Emulator().Sessions().size();
    sdk_->FailNext(c.call, {42, "no network"});
    log::LogCapture capture;
    auto failed = Watch(Session().Refresh());
    ASSERT_TRUE(Settle(failed));
    EXPECT_TRUE(failed->rejected);
    EXPECT_FALSE(failed->error.has_value());
    EXPECT_TRUE(capture.Has(log::Level::Error, c.logLine));
    EXPECT_EQ(Emulator().Sessions().size(), sessionsBefore);
    // The controller session of the case before must not survive a failed refresh.
    EXPECT_FALSE(Session().session().RiloFacade);

    // A new guest user, even when one was made before the failure.
    const size_t usersBefore = sdk_->CreatedUsers().size();
    ASSERT_TRUE(RefreshAndWait());
    EXPECT_EQ(sdk_->CreatedUsers().size(), usersBefore + 1);
    EXPECT_EQ(Emulator().Sessions().size(), sessionsBefore + 1);
  }
}

// The SDK steps succeeded before the 503, so the retry starts at the controller session and keeps
// the user and the SDK session.
TEST_F(SessionServiceTest, AControllerSessionFailurePassesThroughAndOnlyThatSessionIsRetried) {
  StartOnline();
  Emulator().SetFault("session", "503");
  auto failed = Watch(Session().Refresh());
  ASSERT_TRUE(Settle(failed));
  EXPECT_EQ(failed->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 503)) << DescribeOutcome(*failed);
  EXPECT_FALSE(Session().session().RiloFacade);

  Emulator().ClearFaults();
  ASSERT_TRUE(RefreshAndWait());
  EXPECT_EQ(sdk_->CreatedUsers().size(), 1u);
  EXPECT_EQ(sdk_->SessionRequests().size(), 1u);
  // The two requests are the failed post and its retry; only the retry left a session in the
  // emulator.
  EXPECT_EQ(Emulator().Requests().size(), 2u);
  EXPECT_EQ(Emulator().Sessions().size(), 1u);
}

TEST_F(SessionServiceTest, PairingInfoIsTheServiceReplyAfterARefresh) {
  Emulator().RegisterConsole({"123456", "https://127.0.0.1:9443/", "CERT-A", "title-a", "Living room"});
  Emulator().RegisterConsole(
      {"654321", "https://127.0.0.1:9444", "CERT-B", "title-b", "Bedroom", /*requiresPunchPairing=*/true});
  StartOnline();
  struct Case {
    const char* code;
    bool punch;  // present and true, or absent
  };
  for (const Case& c : {Case{"123456", false}, Case{"654321", true}}) {
    SCOPED_TRACE(c.code);
    Emulator().ClearRequests();
    auto outcome = Watch(Session().ResolvePairingCode(c.code));
    ASSERT_TRUE(Settle(outcome));
    ASSERT_TRUE(outcome->resolved) << DescribeOutcome(*outcome);
    const LightJSON::JSONPtr& reply = *outcome->value;
    ASSERT_TRUE(reply && reply->IsObject());
    // The reply leaves the field out when it is not true, and reading the missing field gives
    // false.
    EXPECT_EQ(reply->HasField("requiresPunchPairing"), c.punch);
    EXPECT_EQ(reply->GetFieldAsBool("requiresPunchPairing"), c.punch);
    EXPECT_EQ(reply->GetFieldAsString("tlsCertificate"), c.punch ? "CERT-B" : "CERT-A");

    const auto requests = Emulator().Requests();
    // The first pass also records the post that opens the session, so the pairing query is taken
    // from the end of the list.
    const auto& asked = requests.back();
    EXPECT_EQ(asked.method, "GET");
    EXPECT_EQ(asked.target, std::string("/sessions/v1/pairing-info?code=") + c.code);
    ASSERT_TRUE(RecordedHeader(asked, "X-Rilo-SessionId"));
    // Both passes are compared with session 0, which shows that the second code travels in the
    // session opened for the first.
    EXPECT_EQ(*RecordedHeader(asked, "X-Rilo-SessionId"), Emulator().Sessions().at(0).sessionId);
  }
  // The first call opened the sessions, the second reused them.
  EXPECT_EQ(Emulator().Sessions().size(), 1u);
}

TEST_F(SessionServiceTest, PairingFailuresRejectWithTheStateAndStatus) {
  struct Case {
    const char* fault;
    // A request left unanswered may end in either of two timeout states, so a case can list more
    // than one result. The status is -1 where no HTTP reply arrived.
    std::vector<HTTPReqStateStatusCode> expected;  // any of
  };
  const Case cases[] = {
      {"404", {{HttpRequestState::Finished, 404}}},
      {"503", {{HttpRequestState::Finished, 503}}},
      {"400", {{HttpRequestState::Finished, 400}}},
      {"never", {{HttpRequestState::ConnectionTimedOut, -1}, {HttpRequestState::TimedOut, -1}}},
      {"close", {{HttpRequestState::Error, -1}}},
  };
  StartOnline();
  // The sessions are opened beforehand, so the outcomes below come from the pairing request alone.
  ASSERT_TRUE(RefreshAndWait());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Emulator().SetFault("pairing-info", c.fault);
    auto outcome = Watch(Session().ResolvePairingCode("123456"));
    ASSERT_TRUE(Settle(outcome));
    // Checked before it is read below: a rejection without a value has no code, and reading it
    // would be undefined.
    ASSERT_TRUE(outcome->code()) << DescribeOutcome(*outcome);
    EXPECT_THAT(c.expected, ::testing::Contains(*outcome->code()));
  }
  // A code the service does not know is the same 404 without a fault.
  Emulator().ClearFaults();
  auto unknown = Watch(Session().ResolvePairingCode("999999"));
  ASSERT_TRUE(Settle(unknown));
  EXPECT_EQ(unknown->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 404));
}

TEST_F(SessionServiceTest, PairingCodesAreSentAsOneQueryValue) {
  StartOnline();
  auto outcome = Watch(Session().ResolvePairingCode("12 34&x=1"));
  ASSERT_TRUE(Settle(outcome));
  EXPECT_EQ(outcome->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 400));
  // The space becomes %20, the ampersand %26 and the equals sign %3D. Left as they are, the text
  // would split into the code "12 34" and a second parameter x with the value 1.
  EXPECT_EQ(Emulator().Requests().back().target, "/sessions/v1/pairing-info?code=12%2034%26x%3D1");
}

TEST_F(SessionServiceTest, PunchPairingPostsTheCodeAndThePhonesAddress) {
  Emulator().RegisterConsole({"123456", "https://127.0.0.1:9443", "", "title-a", "Living room", true});
  StartOnline();
  auto outcome = Watch(Session().InitiatePunchPairing("123456", "127.0.0.1", 50123));
  ASSERT_TRUE(Settle(outcome));
  ASSERT_TRUE(outcome->resolved) << DescribeOutcome(*outcome);
  EXPECT_EQ((*outcome->value)->GetFieldAsString("pairingCode"), "123456");

  const auto requests = Emulator().Requests();
  ASSERT_EQ(requests.size(), 2u);  // the session, then the punch
  const auto& punch = requests[1];
  EXPECT_EQ(punch.method, "POST");
  EXPECT_EQ(punch.target, "/sessions/v1/initiate-punch-pairing");
  // The body is compared as text, which fixes the order of the fields and the port as a bare
  // number, not a string.
  EXPECT_EQ(punch.body, R"({"pairingCode":"123456","mobileIP":"127.0.0.1","mobilePort":50123})");
  ASSERT_TRUE(RecordedHeader(punch, "Content-Type"));
  EXPECT_EQ(*RecordedHeader(punch, "Content-Type"), "application/json");

  // 65535 is the highest port there is; it must be written out in full and not wrap to a negative
  // number.
  auto unknown = Watch(Session().InitiatePunchPairing("999999", "127.0.0.1", 65535));
  ASSERT_TRUE(Settle(unknown));
  EXPECT_EQ(unknown->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 404));
  EXPECT_EQ(Emulator().Requests().back().body,
            R"({"pairingCode":"999999","mobileIP":"127.0.0.1","mobilePort":65535})");
}

TEST_F(SessionServiceTest, TearDownReleasesTheSdkFacadeAndLaterCallsReject) {
  StartOnline();
  auto session = RefreshAndWait();
  ASSERT_TRUE(session);
  // This second owner keeps the service object alive after the engine lets go of it, so a call on
  // a stopped service can be tried.
  std::shared_ptr<SessionService> service = OnlineEngine::Session;  // outlives the engine here
  StopOnline();
  EXPECT_FALSE(OnlineEngine::Session);
  // The copy of the session shares the SDK facade with the service, so the release is visible
  // through it.
  EXPECT_TRUE(session->CrvservicesFacade->IsDisposed());

  log::LogCapture capture;
  auto later = Watch(service->Refresh());
  // No frame is needed: with the facade released, Refresh rejects at once and starts no work.
  EXPECT_TRUE(later->rejected);
  EXPECT_FALSE(later->error.has_value());
  EXPECT_TRUE(capture.Has(log::Level::Error, "[SessionService] Refresh - the online SDK facade has been released"));
}

TEST_F(SessionServiceTest, WorkInFlightWhenTheServiceGoesRejects) {
  StartOnline();
  // The test makes a service of its own so that it is the sole owner. Resetting the engine's
  // service would not be enough, as OnlineEngine::Session is itself an owner.
  auto service = std::make_shared<SessionService>(OnlineEngine::Instance()->httpEngine, "PROD",
                                                  build::KX_CRV_APPLICATION_ID);
  auto outcome = Watch(service->Refresh());
  EXPECT_FALSE(outcome->settled());
  service.reset();
  // The promise has to settle even though its service is gone; a caller left waiting would
  // otherwise never learn that the work ended.
  ASSERT_TRUE(Settle(outcome));
  EXPECT_TRUE(outcome->rejected);
  EXPECT_FALSE(outcome->error.has_value());
}

}  // namespace
}  // namespace kx
