/*
 * Exercises the emulator's service routes and checks status, body and stored state. The catalogue
 * and profile routes want the client headers plus a controller session, so their tests call
 * OpenSession first and pass the id on through SessionHeaders. Opening a session by hand takes
 * ClientHeaders plus Crv-SessionId. Push registration and cover pictures are requested without any
 * of these. Where many variants share one check they form a table, and SCOPED_TRACE names the
 * failing row. A test that changes options calls Start before its first request.
 */
#include <gtest/gtest.h>

#include <functional>

#include "emulator_fixture.h"

namespace kx::service_emulator::test {
namespace {

using LightJSON::JSONPtr;

// One row of the route table: the request to send, the status it must get and a check of the
// parsed body.
struct RouteCase {
  const char* name;
  const char* method;
  std::string target;
  std::string body;
  int status;
  // Runs after the status and JSON assertions have passed, so it gets a parsed body. A failing
  // ASSERT inside it leaves this function and not the test, so the remaining rows still run.
  std::function<void(const JSONPtr&)> check;
};

class RoutesTest : public EmulatorTest {};

// The rows share one emulator and one session and run in order. The like, unlike, report and view
// rows all act on u42; viewCount is 1 because a single row views it. The unlike check passes true
// as the fallback, so that a missing field fails instead of reading as false.
TEST_F(RoutesTest, EveryServiceRouteAnswersAValidRequest) {
  std::string session = OpenSession();
  ASSERT_FALSE(session.empty());
  const RouteCase cases[] = {
      {"profiles", "GET", "/profile/v2/profiles?profileIds=p-1", "", 200,
       [](const JSONPtr& body) {
         ASSERT_TRUE(body->IsArray());
         ASSERT_EQ(body->Elements().size(), 1u);
         EXPECT_EQ(body->Elements()[0]->GetFieldAsString("profileId"), "p-1");
         EXPECT_TRUE(body->Elements()[0]->GetFieldAsBool("isExisting"));
       }},
      {"songs", "GET", "/songdb/v1/songs", "", 200,
       [](const JSONPtr& body) {
         ASSERT_TRUE(body->IsObject());
         EXPECT_FALSE(body->GetFieldAsObject("SunriseStep")->GetFieldAsObject("assets")
                          ->GetFieldAsString("phoneCoverImageUrl").empty());
         EXPECT_EQ(body->GetFieldAsObject("SunriseStepALT")->GetFieldAsString("parentMapName"), "SunriseStep");
       }},
      {"items", "GET", "/customizable-itemdb/v1/items", "", 200,
       [](const JSONPtr& body) {
         EXPECT_TRUE(body->GetFieldAsObject("avatars")->HasField("1"));
         EXPECT_TRUE(body->GetFieldAsObject("skins")->GetFieldAsObject("1")->HasField("glintPrice"));
       }},
      {"carousel", "POST", "/carousel/v2/pages/home", "", 200,
       [](const JSONPtr& body) {
         EXPECT_EQ(body->GetFieldAsString("page"), "/home");
         EXPECT_FALSE(body->GetFieldAsArray("rows").empty());
       }},
      {"like", "PUT", "/ugc/v2/ugcs/u42/like", "", 200,
       [](const JSONPtr& body) {
         EXPECT_EQ(body->GetFieldAsString("ugcId"), "u42");
         EXPECT_TRUE(body->GetFieldAsBool("liked"));
       }},
      {"unlike", "DELETE", "/ugc/v2/ugcs/u42/like", "", 200,
       [](const JSONPtr& body) { EXPECT_FALSE(body->GetFieldAsBool("liked", true)); }},
      {"report", "POST", "/ugc/v2/ugcs/u42/reports", "", 200,
       [](const JSONPtr& body) { EXPECT_TRUE(body->GetFieldAsBool("reported")); }},
      {"view", "POST", "/ugc/v2/ugcs/u42/views", "", 200,
       [](const JSONPtr& body) { EXPECT_EQ(body->GetFieldAsNumber("viewCount"), 1); }},
      {"tracking", "POST", "/tracking/v1/events", R"({"name":"game.localization","language":"fr"})", 200,
       [](const JSONPtr& body) { EXPECT_EQ(body->GetFieldAsNumber("accepted"), 1); }},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderList headers = SessionHeaders(session);
    // Rows without a body go out without the JSON headers, so POST and PUT must work that way too
    // on the routes that need no body.
    if (!c.body.empty()) headers = JsonBodyHeaders(headers);
    RawResponse response = Send(c.method, c.target, headers, c.body);
    ASSERT_EQ(response.status, c.status) << response.body;
    JSONPtr body = ParseBody(response);
    ASSERT_TRUE(body) << response.body;
    c.check(body);
  }
}

TEST_F(RoutesTest, SessionAnswersANewIdForEveryOpening) {
  std::string first = OpenSession();
  std::string second = OpenSession();
  // 36 characters is the length of a UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(first.size(), 36u);
  EXPECT_NE(first, second);
  // The second opening adds a session and leaves the first in place.
  EXPECT_EQ(emulator_->Sessions().size(), 2u);
}

TEST_F(RoutesTest, SessionBodyWithMobileInfoIsChecked) {
  HeaderList headers = ClientHeaders();
  headers.emplace_back("Crv-SessionId", kSdkSession);
  const std::string good =
      R"({"mobileInfo":{"language":"fr","deviceId":"dev-1","firstPartyToken":"tok","platform":"android"}})";
  const struct {
    const char* name;
    std::string body;
    // Whether the JSON content type is sent. The first two rows share the same body and differ
    // just in this, which separates 415 from 200.
    bool jsonType;
    int status;
  } cases[] = {
      {"complete", good, true, 200},
      {"no content type", good, false, 415},
      {"not JSON", "{\"mobileInfo\":", true, 400},
      {"token missing", R"({"mobileInfo":{"language":"fr","deviceId":"d","platform":"android"}})", true, 400},
      {"info not an object", R"({"mobileInfo":"x"})", true, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawResponse response = Send("POST", "/sessions/v1/session", c.jsonType ? JsonBodyHeaders(headers) : headers,
                                c.body);
    EXPECT_EQ(response.status, c.status) << response.body;
  }
  // Five attempts, one session: a refused body must not leave an entry behind.
  ASSERT_EQ(emulator_->Sessions().size(), 1u);
  EXPECT_TRUE(emulator_->Sessions()[0].hasMobileInfo);
  EXPECT_TRUE(lines_.Contains("the body is not JSON"));
}

// Sends 3 targets times 10 cases, 30 requests, each with a single fault in an otherwise valid
// header set. In general a missing or wrong client header gives 400, while trouble with the ticket
// or the controller session gives 401. The last case has a well-formed ticket and a known session
// that do not belong together, which shows that a session is tied to the ticket that opened it.
TEST_F(RoutesTest, MissingOrWrongHeadersAreRefused) {
  std::string session = OpenSession();
  const struct {
    const char* name;
    // Compared exactly, case included, with the names SessionHeaders uses. A different spelling
    // here would send the full valid set and the row would get 200.
    std::string drop;            // header left out
    std::string replace;         // header given another value
    std::string value;
    int status;
  } cases[] = {
      {"no app id", "Crv-AppId", "", "", 400},
      {"no authorization", "Authorization", "", "", 401},
      {"authorization without scheme", "", "Authorization", "ticket-abc", 401},
      {"authorization without ticket", "", "Authorization", "Crv_v1 ", 401},
      {"no language", "Accept-Language", "", "", 400},
      {"no sku", "X-SkuId", "", "", 400},
      {"other sku", "", "X-SkuId", "another-product", 400},
      {"no controller session", "X-Rilo-SessionId", "", "", 401},
      {"unknown controller session", "", "X-Rilo-SessionId", "00000000-0000-4000-8000-000000000000", 401},
      {"session of another ticket", "", "Authorization", "Crv_v1 other-ticket", 401},
  };
  const char* targets[] = {"/songdb/v1/songs", "/sessions/v1/pairing-info?code=123456",
                           "/profile/v2/profiles?profileIds=p"};
  for (const char* target : targets) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(target) + ": " + c.name);
      HeaderList headers;
      for (auto& [name, value] : SessionHeaders(session)) {
        if (name == c.drop) continue;
        headers.emplace_back(name, name == c.replace ? c.value : value);
      }
      RawResponse response = Send("GET", target, headers);
      EXPECT_EQ(response.status, c.status) << response.body;
      ASSERT_TRUE(ParseBody(response));
      // A refusal carries a JSON body with an error code, not just a status.
      EXPECT_FALSE(ParseBody(response)->GetFieldAsString("errorCode").empty());
    }
  }
}

TEST_F(RoutesTest, OpeningASessionNeedsTheSdkSessionHeader) {
  // The client headers are complete here, so the 401 is due to the absent Crv-SessionId.
  EXPECT_EQ(Send("POST", "/sessions/v1/session", ClientHeaders()).status, 401);
  HeaderList headers = ClientHeaders();
  headers.emplace_back("Crv-SessionId", kSdkSession);
  // Relies on ClientHeaders listing Crv-AppId first; if that order changes, this drops another
  // header.
  headers.erase(headers.begin());  // Crv-AppId
  EXPECT_EQ(Send("POST", "/sessions/v1/session", headers).status, 400);
  EXPECT_TRUE(emulator_->Sessions().empty());
}

TEST_F(RoutesTest, ExpectedAppIdIsEnforcedWhenSet) {
  EmulatorOptions options;
  options.expectedAppId = "another-app";
  Start(options);
  HeaderList headers = ClientHeaders();
  headers.emplace_back("Crv-SessionId", kSdkSession);
  // 403 tells a present but unexpected app id from a missing one, which gives 400.
  EXPECT_EQ(Send("POST", "/sessions/v1/session", headers).status, 403);
}

TEST_F(RoutesTest, ContentCanBeReplaced) {
  std::string session = OpenSession();
  // Other users' profiles only: the phone has to pick one of them.
  emulator_->SetContent("profiles", LightJSON::JSON::TryParse(
                                        R"([{"profileId":"someone","isExisting":true},{"profileId":"x"}])"));
  RawResponse profiles = Send("GET", "/profile/v2/profiles?profileIds=me", SessionHeaders(session));
  ASSERT_EQ(profiles.status, 200);
  // The request asks for "me" and still gets "someone": replaced profiles are returned as set, not
  // matched against profileIds.
  EXPECT_EQ(ParseBody(profiles)->Elements()[0]->GetFieldAsString("profileId"), "someone");

  RawResponse set = Send("POST", "/_admin/content/songs", JsonBodyHeaders({}), R"({"OnlySong":{"title":"T"}})");
  ASSERT_EQ(set.status, 200) << set.body;
  RawResponse songs = Send("GET", "/songdb/v1/songs", SessionHeaders(session));
  // One child means the posted object replaces the whole catalogue instead of being merged into
  // it.
  EXPECT_EQ(ParseBody(songs)->Children().size(), 1u);
  EXPECT_EQ(Send("DELETE", "/_admin/content/songs", {}).status, 200);
  // Deleting the override brings the built-in catalogue back, which has more than one song.
  EXPECT_GT(ParseBody(Send("GET", "/songdb/v1/songs", SessionHeaders(session)))->Children().size(), 1u);
}

TEST_F(RoutesTest, ProfilesNeedTheirIds) {
  std::string session = OpenSession();
  EXPECT_EQ(Send("GET", "/profile/v2/profiles", SessionHeaders(session)).status, 400);
  // The ids form a comma-separated list, and each gets its own element.
  RawResponse two = Send("GET", "/profile/v2/profiles?profileIds=a,b", SessionHeaders(session));
  EXPECT_EQ(ParseBody(two)->Elements().size(), 2u);
}

TEST_F(RoutesTest, PushRegistrationChecksItsQuery) {
  // Complete except for the push token, so rows can add none, one or two. Exactly one of gcm_regid
  // and devicetoken is accepted.
  const std::string base = "/profile/?action=register&productid=632&deviceuid=dev-1&lang=fr&timezone=Europe/Paris";
  const struct {
    const char* name;
    std::string target;
    int status;
  } cases[] = {
      {"fcm token", base + "&gcm_regid=tok", 200},
      {"apns token", base + "&devicetoken=tok", 200},
      {"no token", base, 400},
      {"two tokens", base + "&gcm_regid=a&devicetoken=b", 400},
      {"other action", "/profile/?action=unregister&productid=632&deviceuid=d&gcm_regid=t", 400},
      {"no device", "/profile/?action=register&productid=632&gcm_regid=t", 400},
      {"no product", "/profile/?action=register&deviceuid=d&gcm_regid=t", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The push back-end is reached without any of the controller-service headers.
    RawResponse response = Send("GET", c.target, {});
    EXPECT_EQ(response.status, c.status) << response.body;
  }
}

TEST_F(RoutesTest, CatalogueCoversAreServed) {
  std::string session = OpenSession();
  JSONPtr songs = ParseBody(Send("GET", "/songdb/v1/songs", SessionHeaders(session)));
  std::string cover =
      songs->GetFieldAsObject("SunriseStep")->GetFieldAsObject("assets")->GetFieldAsString("phoneCoverImageUrl");
  std::string base = emulator_->BaseUrl();
  // Covers are absolute URLs on this same emulator. The base ends with a slash, so cutting it off
  // also removes the slash that starts the path; it is put back for the request.
  ASSERT_EQ(cover.substr(0, base.size()), base);
  RawResponse picture = Send("GET", "/" + cover.substr(base.size()), {});
  ASSERT_EQ(picture.status, 200);
  EXPECT_EQ(*picture.Header("Content-Type"), "image/png");
  // A PNG file starts with the byte 0x89, followed by the letters PNG at offsets 1 to 3.
  EXPECT_EQ(picture.body.substr(1, 3), "PNG");
}

TEST_F(RoutesTest, UnknownPathsAndVerbs) {
  RawResponse unknown = Send("GET", "/sessions/v1/nothing", {});
  EXPECT_EQ(unknown.status, 404);
  // The path exists but takes another verb, hence 405 with an Allow header rather than 404.
  RawResponse verb = Send("GET", "/sessions/v1/session", {});
  EXPECT_EQ(verb.status, 405);
  ASSERT_TRUE(verb.Header("Allow"));
  EXPECT_EQ(*verb.Header("Allow"), "POST");
  EXPECT_EQ(Send("GET", "/ugc/v2/ugcs/u1/like", {}).status, 405);
}

}  // namespace
}  // namespace kx::service_emulator::test
