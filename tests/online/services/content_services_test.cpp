#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "online/services/carousel_service.h"
#include "online/services/customizable_item_database_service.h"
#include "online/services/dancer_profile_service.h"
#include "online/services/news_service.h"
#include "online/services/services_test_support.h"
#include "online/services/song_database_service.h"
#include "online/services/tracking_service.h"
#include "online/services/ugc_service.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;
using online_testing::DescribeOutcome;
using online_testing::RecordedHeader;
using online_testing::Watch;
namespace crv = crvservices;

class ContentServicesTest : public online_testing::ServicesTest {
 protected:
  void SetUp() override {
    // The base fixture must have its folders, SDK and proxy in place before StartOnline builds on
    // them.
    ServicesTest::SetUp();
    StartOnline();
  }
};

TEST_F(ContentServicesTest, RegistrationMakesEveryServiceWithTheEngineAndTheIds) {
  OnlineEngine* online = OnlineEngine::Instance();
  ASSERT_TRUE(online);
  // Compares the engine objects themselves: the services have to share the one engine, not hold
  // equal ones.
  EXPECT_EQ(OnlineEngine::Carousel->httpEngine, online->httpEngine);
  EXPECT_EQ(OnlineEngine::CustomizableItemDatabase->httpEngine, online->httpEngine);
  EXPECT_EQ(OnlineEngine::DancerProfile->httpEngine, online->httpEngine);
  EXPECT_EQ(OnlineEngine::SongDatabase->httpEngine, online->httpEngine);
  EXPECT_EQ(OnlineEngine::Ugc->httpEngine, online->httpEngine);
  EXPECT_TRUE(OnlineEngine::Tracking);
  ASSERT_TRUE(OnlineEngine::News);
  EXPECT_EQ(OnlineEngine::News->applicationId, build::KX_CRV_APPLICATION_ID);
  EXPECT_EQ(OnlineEngine::News->spaceId, build::KX_CRV_SPACE_ID);
  EXPECT_EQ(Session().httpEngine(), online->httpEngine);
  EXPECT_EQ(Session().applicationID(), build::KX_CRV_APPLICATION_ID);
  EXPECT_EQ(Session().riloEnvironment(), "PROD");
}

TEST_F(ContentServicesTest, EachOperationRefreshesThenAsksItsRoute) {
  struct Case {
    const char* what;
    std::function<Promise<JSONPtr>()> call;
    const char* method;
    const char* target;
    const char* replyMember;  // a member the emulator's answer has
  };
  // The Ugc operations resolve with the whole response. This reduces them to the parsed body, so
  // all cases fit one table.
  auto body = [](Promise<HttpResponse> p) { return p.Then([](const HttpResponse& r) { return r.Body; }); };
  // In the last case "../x?y" has to arrive as "..%2Fx%3Fy". Left as they are, the slash and the
  // question mark would change the path and start a query.
  const Case cases[] = {
      {"carousel", [] { return OnlineEngine::Carousel->QueryCarousel("/home/featured"); }, "POST",
       "/carousel/v2/pages/home/featured", "rows"},
      {"items", [] { return OnlineEngine::CustomizableItemDatabase->QueryCustomizableItemDatabase(); }, "GET",
       "/customizable-itemdb/v1/items", "avatars"},
      {"songs", [] { return OnlineEngine::SongDatabase->QuerySongDatabase(); }, "GET", "/songdb/v1/songs", nullptr},
      {"like", [body] { return body(OnlineEngine::Ugc->Like("u-17")); }, "PUT", "/ugc/v2/ugcs/u-17/like", "liked"},
      {"unlike", [body] { return body(OnlineEngine::Ugc->Unlike("u-17")); }, "DELETE", "/ugc/v2/ugcs/u-17/like",
       "liked"},
      {"report", [body] { return body(OnlineEngine::Ugc->Report("u-17")); }, "POST", "/ugc/v2/ugcs/u-17/reports",
       "reported"},
      {"view", [body] { return body(OnlineEngine::Ugc->View("u-17")); }, "POST", "/ugc/v2/ugcs/u-17/views",
       "viewCount"},
      // An id stays one path segment.
      {"id with a slash", [body] { return body(OnlineEngine::Ugc->Like("../x?y")); }, "PUT",
       "/ugc/v2/ugcs/..%2Fx%3Fy/like", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts with an empty record, so what is found below belongs to this operation.
    Emulator().ClearRequests();
    auto outcome = Watch(c.call());
    ASSERT_TRUE(Settle(outcome));
    // Kept in a local, because asked refers to an element of it.
    const auto requests = Emulator().Requests();
    ASSERT_FALSE(requests.empty());
    // The last request is the operation's own; in the first round the requests that open the
    // session come before it.
    const auto& asked = requests.back();
    EXPECT_EQ(asked.method, c.method);
    EXPECT_EQ(asked.target, c.target);
    EXPECT_TRUE(asked.body.empty());
    ASSERT_TRUE(RecordedHeader(asked, "X-Rilo-SessionId"));
    // For this id the request's form is what counts, so the reply is not examined.
    if (std::string(c.what) == "id with a slash") continue;
    ASSERT_TRUE(outcome->resolved) << DescribeOutcome(*outcome);
    const JSONPtr& reply = *outcome->value;
    ASSERT_TRUE(reply && reply->IsObject());
    // The songs case names no member, as its reply is checked just for being an object.
    if (c.replyMember) {
      EXPECT_TRUE(reply->HasField(c.replyMember)) << JSON::Stringify(reply);
    }
  }
  // Only the first operation had to open the sessions.
  EXPECT_EQ(Emulator().Sessions().size(), 1u);
}

TEST_F(ContentServicesTest, FailuresReachTheCallerUnchanged) {
  Emulator().SetFault("songs", "503");
  auto refused = Watch(OnlineEngine::SongDatabase->QuerySongDatabase());
  ASSERT_TRUE(Settle(refused));
  // The request itself did finish, with status 503, so the caller can tell a server's refusal from
  // a connection that never completed.
  EXPECT_EQ(refused->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 503));

  // A refresh that fails sends no request of the operation.
  sdk_->InvalidateSession();
  // Works together with the line above: with a valid session the refresh would create no user, and
  // the switch would wait unused.
  sdk_->FailNext(crv::LocalCall::CreateUser);
  Emulator().ClearRequests();
  auto noSession = Watch(OnlineEngine::Ugc->Like("u-1"));
  ASSERT_TRUE(Settle(noSession));
  EXPECT_TRUE(noSession->rejected);
  EXPECT_FALSE(noSession->error.has_value());
  // Zero also rules out an attempt to open the controller session after the SDK's part failed.
  EXPECT_EQ(Emulator().Requests().size(), 0u);
}

TEST_F(ContentServicesTest, TheProfileIsChosenFromTheReplyForTheSessionsUser) {
  // Opens the session in advance, so each RequestProfile below sends exactly one request and the
  // session's profile id is known for building the replies.
  auto session = RefreshAndWait();
  ASSERT_TRUE(session);
  const std::string own = session->ProfileId;
  // A profile written as {"id", "existing"}; existing < 0 leaves the member out.
  auto profile = [](const std::string& id, int existing, const std::string& name) {
    auto p = JSON::Object();
    p->SetField("profileId", id);
    // 1 writes true, 0 writes false, and a negative number leaves the member out, which is the
    // case the service must treat as existing.
    if (existing >= 0) p->SetField("isExisting", existing == 1);
    p->SetField("name", name);
    return p;
  };
  struct Case {
    const char* what;
    std::vector<JSONPtr> profiles;
    const char* chosen;  // the "name" of the chosen one; null: rejected
  };
  // The session's own existing profile wins even when another one stands before it; "own-old" is
  // passed over because it is marked as not existing. With no own profile in the list, the first
  // existing one is taken, so "b" is chosen over "c".
  const Case cases[] = {
      {"own existing profile",
       {profile("other", 1, "other"), profile(own, 0, "own-old"), profile(own, 1, "own")},
       "own"},
      {"missing isExisting counts as existing", {profile("other", 1, "other"), profile(own, -1, "own")}, "own"},
      {"only other users' existing profiles", {profile("a", 0, "a"), profile("b", 1, "b"), profile("c", 1, "c")}, "b"},
      {"own profile that does not exist", {profile("a", 0, "a"), profile(own, 0, "own")}, "own"},
      {"nothing existing and nothing own", {profile("a", 0, "a")}, nullptr},
      {"empty list", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Emulator().SetContent("profiles", JSON::Array(c.profiles));
    Emulator().ClearRequests();
    auto outcome = Watch(OnlineEngine::DancerProfile->RequestProfile());
    ASSERT_TRUE(Settle(outcome));
    ASSERT_EQ(Emulator().Requests().size(), 1u);
    EXPECT_EQ(Emulator().Requests()[0].target, "/profile/v2/profiles?profileIds=" + own);
    if (!c.chosen) {
      EXPECT_TRUE(outcome->rejected);
      // The caller gets a bare rejection, with no value that could be mistaken for an HTTP status.
      EXPECT_FALSE(outcome->error.has_value());
      continue;
    }
    ASSERT_TRUE(outcome->resolved) << DescribeOutcome(*outcome);
    const JSONPtr& data = outcome->value->Data;
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetFieldAsString("name"), c.chosen);
    // Holds for the borrowed profile too: "b" arrives with its own id, and the service hands it on
    // under the session's id.
    EXPECT_EQ(data->GetFieldAsString("profileId"), own);
  }

  // A reply that is not a list is named in the log and rejects.
  Emulator().SetContent("profiles", JSON::Object());
  log::LogCapture capture;
  auto outcome = Watch(OnlineEngine::DancerProfile->RequestProfile());
  ASSERT_TRUE(Settle(outcome));
  EXPECT_TRUE(outcome->rejected);
  EXPECT_TRUE(capture.Has(log::Level::Error, "[DancerProfileService] RequestProfile - the profile reply is not a list"));
}

TEST_F(ContentServicesTest, TheEmulatorsOwnProfileAnswerGivesTheSessionsProfile) {
  auto outcome = Watch(OnlineEngine::DancerProfile->RequestProfile());
  ASSERT_TRUE(Settle(outcome));
  ASSERT_TRUE(outcome->resolved) << DescribeOutcome(*outcome);
  EXPECT_EQ(outcome->value->Data->GetFieldAsString("profileId"), Session().session().ProfileId);
}

TEST_F(ContentServicesTest, EventsGoToTheSdkOnceTheSessionIsReady) {
  auto json = JSON::Object();
  json->SetField("errorId", "Lost connection");
  OnlineEngine::Tracking->SendEvent("error", json);
  // The event still waits for the session at this point, so the content must have been fixed
  // during SendEvent for the outbox to show a single member.
  json->SetField("later", 1);  // changes after the call do not travel
  ASSERT_TRUE(driver.RunUntil([&] { return !sdk_->Outbox().empty(); }, 10));
  EXPECT_EQ(sdk_->Outbox(), (std::vector<crv::CustomEvent>{{"error", R"({"errorId":"Lost connection"})"}}));
}

TEST_F(ContentServicesTest, AnEventIsDroppedSilentlyWhenTheRefreshFails) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
  };
  const Case cases[] = {
      {"no guest user", [this] { sdk_->FailNext(crv::LocalCall::CreateUser); }},
      {"no controller session", [this] { Emulator().SetFault("session", "503"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Makes the refresh start from the beginning in each case; with a session still valid, neither
    // fault would be met.
    sdk_->InvalidateSession();
    c.breakIt();
    sdk_->ClearOutbox();
    log::LogCapture capture;
    OnlineEngine::Tracking->SendEvent("screen.name", JSON::Object());
    // Nothing is returned to wait on, so the log line of the failed refresh serves as the signal
    // that it is over.
    driver.RunUntil([&] { return capture.Count("[SessionService]") + capture.Count("[HTTP]") > 0; }, 10);
    // Gives an event sent late a chance to show up before the outbox is declared empty.
    driver.StepSeconds(0.2);
    EXPECT_TRUE(sdk_->Outbox().empty());
    EXPECT_FALSE(capture.Contains("[TrackingService]"));
    // The emulator's faults stay on until cleared, unlike the SDK switch above, which one call
    // uses up.
    Emulator().ClearFaults();
  }
}

TEST_F(ContentServicesTest, NewsIsRejectedAtOnceWithoutTraffic) {
  Emulator().ClearRequests();
  auto outcome = Watch(OnlineEngine::News->RequestNews());
  // No frame is stepped between the call and this check, so the rejection has to be there already
  // when RequestNews returns.
  EXPECT_TRUE(outcome->rejected);
  EXPECT_FALSE(outcome->error.has_value());
  driver.StepSeconds(0.2);
  EXPECT_EQ(Emulator().Requests().size(), 0u);
  // No guest user means that not even a session refresh was begun, which the emulator's record
  // alone would not show.
  EXPECT_TRUE(sdk_->CreatedUsers().empty());
}

}  // namespace
}  // namespace kx
