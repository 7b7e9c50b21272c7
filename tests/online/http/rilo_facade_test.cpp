/*
 * Covers opening a controller session and building requests from it. CreateSession looks for the
 * base URL in the parameter items of the SDK session, lets an override replace it, posts to the
 * sessions service and yields a facade holding the URL, the authorization header and the new
 * session id. BuildRequest then puts these into later requests, which go out through the HTTP
 * engine. The SDK session has to be open before CreateSession is called, and the emulator's record
 * shows what was really sent. Locale, default proxy and debug flag are shared state outside the
 * facade, so tests set them explicitly where they matter.
 */
#include "online/http/rilo_facade.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/pref_keys.h"
#include "online/http/http_engine_client.h"
#include "online/http/http_text.h"
#include "online/sdk/guid.h"
#include "online/online_test_support.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using ::testing::ElementsAre;
using online_testing::HeaderNames;
using online_testing::RecordedHeader;
using online_testing::Watch;

constexpr char kAppId[] = "5f0c2b7e-8a41-4c3d-9e26-1b7d4a90c3f2";

class RiloFacadeTest : public online_testing::OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    ConfigureSdk();
  }

  // A facade whose SDK session hands out `items` as "config-environment".
  std::shared_ptr<crvservices::Facade> SdkSessionWith(std::vector<crvservices::ParameterItem> items) {
    sdk_->SetConfigEnvironment(std::move(items));
    return OpenSdkSession();
  }

  // Uses EXPECT because the ASSERT macros need a function returning void. A failed session
  // therefore comes back as null, and callers assert on the pointer before using it.
  std::shared_ptr<RiloFacade> OpenControllerSession(const std::shared_ptr<crvservices::Facade>& sdkFacade) {
    auto outcome = Watch(RiloFacade::CreateSession(kAppId, sdkFacade, engine_, std::nullopt));
    EXPECT_TRUE(Settle(outcome));
    EXPECT_TRUE(outcome->resolved);
    return outcome->value.value_or(nullptr);
  }

  std::shared_ptr<HttpEngine_Client> engine_ = std::make_shared<HttpEngine_Client>();
};

TEST_F(RiloFacadeTest, BuildRequestComposesTheVersionedUrlAndTheCommonHeaders) {
  // Built directly, with no SDK session and no network: the fields set by hand are the ones
  // CreateSession would have filled.
  RiloFacade facade(kAppId, nullptr, engine_);
  facade.baseUrl = "https://service.test/";
  facade.authorizationHeader = "Crv_v1 abc";
  // The parts are joined as base, service, "/v" and version, then path. The base must bring its
  // own trailing slash and the path its leading one.
  HttpRequest request = facade.BuildRequest("sessions", 1, "/pairing-info?code=123456");
  EXPECT_EQ(request.Url, "https://service.test/sessions/v1/pairing-info?code=123456");
  EXPECT_EQ(request.Method, HttpMethod::Get);
  EXPECT_TRUE(request.FailFromStatusCode);
  EXPECT_EQ(request.PostData, nullptr);
  // Compares the whole list, so the order of the headers counts as well as their values.
  EXPECT_EQ(request.Headers.entries(),
            (std::vector<HttpHeaders::Entry>{{"Crv-AppId", kAppId},
                                             {"Authorization", "Crv_v1 abc"},
                                             {"Accept-Language", "fr-FR,fr"},
                                             {"X-SkuId", "vovivavidid-evuzuzi"}}));

  // Before this the header was left out altogether, not sent empty. With an id it becomes the
  // fifth entry, after the four common ones.
  facade.riloSessionId = "rilo-1";
  request = facade.BuildRequest("profile", 2, "/profiles?profileIds=p");
  EXPECT_EQ(request.Url, "https://service.test/profile/v2/profiles?profileIds=p");
  ASSERT_EQ(request.Headers.size(), 5u);
  EXPECT_EQ(request.Headers.entries().back(), (HttpHeaders::Entry{"X-Rilo-SessionId", "rilo-1"}));
}

TEST_F(RiloFacadeTest, AcceptLanguageFollowsTheLocalePlugin) {
  // Language and country are joined with a hyphen, and the bare language follows as the fallback.
  // A script such as Hant belongs to the language part and so appears in both.
  platform::SetLocaleInfo(std::make_shared<online_testing::FixedLocale>("zh-Hant", "TW"));
  EXPECT_EQ(AcceptLanguageValue(), "zh-Hant-TW,zh-Hant");
  // No country: the language alone rather than "pt-,pt".
  platform::SetLocaleInfo(std::make_shared<online_testing::FixedLocale>("pt", ""));
  EXPECT_EQ(AcceptLanguageValue(), "pt");
}

TEST_F(RiloFacadeTest, QueryValuesArePercentEncoded) {
  EXPECT_EQ(EscapeQueryValue("123456"), "123456");
  // Escaping works on UTF-8 bytes: é becomes the two escapes %C3%A9. A space turns into %20 rather
  // than a plus sign, and the slash is escaped too.
  EXPECT_EQ(EscapeQueryValue("12 34&x=1/é"), "12%2034%26x%3D1%2F%C3%A9");
  // Letters, digits, hyphen, dot, underscore and tilde pass through unchanged.
  EXPECT_EQ(EscapeQueryValue("a-b.c_d~"), "a-b.c_d~");
}

TEST_F(RiloFacadeTest, TheEnvironmentNamesAnOverrideOnlyWhenItIsAUrl) {
  // A plain environment name gives nullopt, the same value that tells CreateSession there is no
  // override.
  EXPECT_EQ(RiloUrlOverrideFromEnvironment("PROD"), std::nullopt);
  EXPECT_EQ(RiloUrlOverrideFromEnvironment("https://rilo.test"), "https://rilo.test");
  EXPECT_EQ(RiloUrlOverrideFromEnvironment("http://127.0.0.1:1"), "http://127.0.0.1:1");
  EXPECT_EQ(RiloUrlOverrideFromEnvironment("ftp://x"), std::nullopt);
}

TEST_F(RiloFacadeTest, TheBaseUrlComesFromServerUrlOrTheOverride) {
  std::string emulator = Emulator().BaseUrl();  // ends with "/"
  // The same address without its last character, to show that CreateSession restores the slash
  // that BuildRequest relies on.
  std::string bare = emulator.substr(0, emulator.size() - 1);
  struct Case {
    const char* what;
    std::vector<crvservices::ParameterItem> items;
    // The word is only special after a member function's declarator, so it is a legal field name.
    std::optional<std::string> override;
    std::string expectedBase;  // empty: rejected at once
  };
  // Port 1 on the local host stands for the wrong choice: no service listens there, so picking it
  // could not open a session. In "override replaces what was found" the lookup yields that
  // address, the bare override wins, and it gains the slash to equal the emulator's URL.
  const std::vector<Case> cases = {
      {"slash added", {{"cdn", "x"}, {"server-url", bare}}, std::nullopt, emulator},
      {"slash kept", {{"server-url", emulator}}, std::nullopt, emulator},
      {"first server-url wins", {{"server-url", bare}, {"server-url", "http://127.0.0.1:1"}}, std::nullopt, emulator},
      {"override replaces what was found", {{"server-url", "http://127.0.0.1:1"}}, bare, emulator},
      {"override without a lookup", {}, emulator, emulator},
      {"nothing found", {{"cdn", "x"}}, std::nullopt, ""},
      {"empty server-url", {{"server-url", ""}}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sdkFacade = SdkSessionWith(c.items);
    // Drops the previous case's session request, so the counts below cover this CreateSession
    // alone.
    Emulator().ClearRequests();
    log::LogCapture capture;
    auto outcome = Watch(RiloFacade::CreateSession(kAppId, sdkFacade, engine_, c.override));
    if (c.expectedBase.empty()) {
      // No frame has been stepped since the call, so the rejection must have happened inside
      // CreateSession itself.
      EXPECT_TRUE(outcome->rejected);  // at once
      EXPECT_FALSE(outcome->error.has_value());
      EXPECT_TRUE(capture.Has(log::Level::Error, "Unable to find the RILO base URL"));
      // Gives a request sent by mistake time to reach the emulator before its absence is checked.
      driver.StepSeconds(0.2);
      EXPECT_EQ(Emulator().Requests().size(), 0u);
      continue;
    }
    ASSERT_TRUE(Settle(outcome));
    ASSERT_TRUE(outcome->resolved) << online_testing::DescribeOutcome(*outcome);
    const auto& facade = *outcome->value;
    EXPECT_EQ(facade->baseUrl, c.expectedBase);
    EXPECT_FALSE(facade->riloSessionId.empty());
    // Items are logged up to the first "server-url".
    for (const auto& item : c.items) {
      bool logged = capture.Contains("Space parameter: '" + item.key + "' = '" + item.value + "'");
      // The check ends where the lookup does. With two "server-url" items the second plays no
      // part, and when an override is given the items found are still logged although their URL is
      // not used.
      if (item.key == "server-url") {
        EXPECT_TRUE(logged);
        break;
      }
      EXPECT_TRUE(logged);
    }
    // Opening a session costs exactly one request, whichever way the base URL was found.
    ASSERT_EQ(Emulator().Requests().size(), 1u);
    EXPECT_EQ(Emulator().Requests()[0].target, "/sessions/v1/session");
  }
}

TEST_F(RiloFacadeTest, TheSessionRequestCarriesTheSdkSessionInOrderedHeaders) {
  Emulator();
  auto sdkFacade = SdkSessionWith({{"server-url", Emulator().BaseUrl()}});
  auto info = sdkFacade->getAuthenticationClient()->getSessionInfo();
  auto facade = OpenControllerSession(sdkFacade);
  ASSERT_TRUE(facade);
  // The ticket goes behind a fixed scheme word. The checks that follow tie both ends together: the
  // id on the facade is the one the service issued, and the service received this SDK session's
  // ticket and id.
  EXPECT_EQ(facade->authorizationHeader, "Crv_v1 " + info->getTicket());
  ASSERT_EQ(Emulator().Sessions().size(), 1u);
  EXPECT_EQ(facade->riloSessionId, Emulator().Sessions()[0].sessionId);
  EXPECT_EQ(Emulator().Sessions()[0].ticket, info->getTicket());
  EXPECT_EQ(Emulator().Sessions()[0].sdkSessionId, info->getSessionId());

  auto recorded = Emulator().Requests().at(0);
  EXPECT_EQ(recorded.method, "POST");
  auto names = HeaderNames(recorded);
  // Keeps just the headers the client sets itself, since the HTTP library adds its own.
  // X-Rilo-SessionId is in the filter although it is not expected: no controller session exists
  // yet, so seeing it here would be an error.
  std::vector<std::string> ours;
  for (const auto& name : names) {
    if (name == "Crv-AppId" || name == "Authorization" || name == "Accept-Language" || name == "X-SkuId" ||
        name == "Crv-SessionId" || name == "X-Rilo-SessionId" || HeaderNameEquals(name, "Content-Type")) {
      ours.push_back(name);
    }
  }
  // No registration id: no body and no Content-Type.
  EXPECT_THAT(ours, ElementsAre("Crv-AppId", "Authorization", "Accept-Language", "X-SkuId", "Crv-SessionId"));
  EXPECT_TRUE(recorded.body.empty());
  EXPECT_EQ(*RecordedHeader(recorded, "Accept-Language"), "fr-FR,fr");
}

TEST_F(RiloFacadeTest, HeadersReachTheWireInTheirOrderWithTheBodyTypeLast) {
  // Registered under the code that the request sends below, so the emulator can match the pairing
  // and the call resolves.
  Emulator().RegisterConsole({"123456", "https://127.0.0.1:9443", "", "title", "Living room"});
  auto facade = OpenControllerSession(SdkSessionWith({{"server-url", Emulator().BaseUrl()}}));
  ASSERT_TRUE(facade);
  // Removes the session request, which makes the pairing request the first one recorded.
  Emulator().ClearRequests();

  HttpRequest request = facade->BuildRequest("sessions", 1, "/initiate-punch-pairing");
  request.Method = HttpMethod::Post;
  // A new name is appended, so it lands behind the headers from BuildRequest. Content-Type is not
  // set by the test: it is added on sending because there is a body, hence its place at the end.
  request.Headers.Set("X-Extra", "1");
  request.PostData = LightJSON::JSON::Object();
  request.PostData->SetField("pairingCode", "123456");
  request.PostData->SetField("mobileIP", "127.0.0.1");
  // A number stays a number: the expected body has 7000 without quotes. Fields keep the order in
  // which they were set, as the text comparison demands.
  request.PostData->SetField("mobilePort", 7000);
  auto outcome = Watch(engine_->Execute(request));
  ASSERT_TRUE(Settle(outcome));
  EXPECT_TRUE(outcome->resolved) << online_testing::DescribeOutcome(*outcome);

  auto recorded = Emulator().Requests().at(0);
  std::vector<std::string> ours;
  for (const auto& name : HeaderNames(recorded)) {
    // Filters by exclusion, so a header nobody expected shows up in the list and fails the match.
    if (name != "Host" && name != "Accept" && name != "Content-Length") ours.push_back(name);
  }
  EXPECT_THAT(ours, ElementsAre("Crv-AppId", "Authorization", "Accept-Language", "X-SkuId", "X-Rilo-SessionId",
                                "X-Extra", "Content-Type"));
  EXPECT_EQ(*RecordedHeader(recorded, "Content-Type"), "application/json");
  EXPECT_EQ(recorded.body, R"({"pairingCode":"123456","mobileIP":"127.0.0.1","mobilePort":7000})");
}

TEST_F(RiloFacadeTest, WithARegistrationIdTheSessionCarriesTheMobileInfo) {
  // Has to be in place before the session is opened, because the id travels in the body of that
  // first request.
  RiloFacade::SetRegistrationIdProvider([] { return std::string("push-token-1"); });
  auto facade = OpenControllerSession(SdkSessionWith({{"server-url", Emulator().BaseUrl()}}));
  ASSERT_TRUE(facade);
  auto recorded = Emulator().Requests().at(0);
  auto body = LightJSON::JSON::Parse(recorded.body);
  ASSERT_TRUE(body);
  auto info = body->GetField("mobileInfo");
  ASSERT_TRUE(info && info->IsObject());
  std::vector<std::string> keys;
  // Collects the keys in the order they were sent, as that order is part of the expectation.
  for (const auto& [key, value] : info->Children()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("language", "deviceId", "firstPartyToken", "platform"));
  // Just the language here, unlike the Accept-Language header, which carries "fr-FR,fr".
  EXPECT_EQ(info->GetFieldAsString("language"), "fr");
  EXPECT_EQ(info->GetFieldAsString("deviceId"), CrvmobileToolkit::instance().DeviceUniqueId());
  EXPECT_EQ(info->GetFieldAsString("firstPartyToken"), "push-token-1");
  EXPECT_EQ(info->GetFieldAsString("platform"), "android");
  std::vector<std::string> ours;
  for (const auto& name : HeaderNames(recorded)) {
    if (name != "Host" && name != "Accept" && name != "Content-Length") ours.push_back(name);
  }
  // The same headers as without a registration id, plus Content-Type, which appears now that there
  // is a body.
  EXPECT_THAT(ours, ElementsAre("Crv-AppId", "Authorization", "Accept-Language", "X-SkuId", "Crv-SessionId",
                                "Content-Type"));
  EXPECT_TRUE(Emulator().Sessions().at(0).hasMobileInfo);
}

TEST_F(RiloFacadeTest, AFailedSessionPassesTheEngineRejectionThrough) {
  Emulator().SetFault("session", "503");
  auto sdkFacade = SdkSessionWith({{"server-url", Emulator().BaseUrl()}});
  auto outcome = Watch(RiloFacade::CreateSession(kAppId, sdkFacade, engine_, std::nullopt));
  ASSERT_TRUE(Settle(outcome));
  ASSERT_TRUE(outcome->rejected);
  // The code combines the request state with the status: the exchange finished, but with 503.
  // Callers can thus tell a service error from the rejections that carry no value.
  EXPECT_EQ(outcome->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 503));
}

TEST_F(RiloFacadeTest, AnSdkFailureRejectsWithoutAValueAndSendsNothing) {
  auto sdkFacade = SdkSessionWith({{"server-url", Emulator().BaseUrl()}});
  // Set after the SDK session was opened, so that the failure hits the parameter lookup inside
  // CreateSession.
  sdk_->FailNext(crvservices::LocalCall::GetParametersGroupSpace);
  log::LogCapture capture;
  auto outcome = Watch(RiloFacade::CreateSession(kAppId, sdkFacade, engine_, std::nullopt));
  EXPECT_TRUE(outcome->rejected);
  EXPECT_FALSE(outcome->error.has_value());
  EXPECT_TRUE(capture.Contains("[RiloFacade] CreateSession - online SDK error"));
  EXPECT_EQ(Emulator().Requests().size(), 0u);

  // An override supplies the base URL but does not replace the SDK session, whose ticket the
  // request needs, so a null facade is still rejected.
  auto none = Watch(RiloFacade::CreateSession(kAppId, nullptr, engine_, Emulator().BaseUrl()));
  EXPECT_TRUE(none->rejected);
}

TEST_F(RiloFacadeTest, TheDebugProxyIsOnlySwitchedOnInDebugBuildsByThePreference) {
  // The flag outlives this test, so it is put back at the end. The checks in between are EXPECTs,
  // which do not leave the test early and so cannot skip that.
  bool wasDebug = Application::Current().isDebugBuild;
  RiloFacade facade(kAppId, nullptr, engine_);
  facade.baseUrl = "http://127.0.0.1:1/";
  struct Case {
    bool debug;
    const char* preference;  // null: absent
    bool proxied;
  };
  // Both conditions are required, and the preference must be exactly "true": "True" leaves the
  // proxy off.
  for (const Case& c : {Case{false, "true", false}, Case{true, nullptr, false}, Case{true, "True", false},
                        Case{true, "false", false}, Case{true, "true", true}}) {
    SCOPED_TRACE(std::string(c.debug ? "debug " : "release ") + (c.preference ? c.preference : "absent"));
    // The default proxy stays once set, so one left by earlier code would spoil the cases that
    // expect none.
    HttpClientProxy::Reset();
    Application::Current().isDebugBuild = c.debug;
    platform::PlayerPrefs::Instance().DeleteKey(PrefKeys::ToggleProxySettings);
    if (c.preference) platform::PlayerPrefs::Instance().SetString(PrefKeys::ToggleProxySettings, c.preference);
    log::LogCapture capture;
    // The request itself is not needed: switching the proxy on is a side effect of building one.
    facade.BuildRequest("songdb", 1, "/songs");
    EXPECT_EQ(capture.Has(log::Level::Info, "RILOFacade : Proxy is set to : " + RiloFacade::DebugProxyAddress()),
              c.proxied);
    EXPECT_EQ(HttpClientProxy::DefaultProxy(), c.proxied ? RiloFacade::DebugProxyAddress() : "");
  }
  EXPECT_EQ(RiloFacade::DebugProxyAddress(), build::KX_DEBUG_PROXY_URL);

  // Once on, it stays on after the preference is turned off.
  platform::PlayerPrefs::Instance().SetString(PrefKeys::ToggleProxySettings, "false");
  // The debug flag is still on from the last case, which also switched the proxy on. Building with
  // the preference off does not undo that.
  facade.BuildRequest("songdb", 1, "/songs");
  EXPECT_EQ(HttpClientProxy::DefaultProxy(), RiloFacade::DebugProxyAddress());
  Application::Current().isDebugBuild = wasDebug;
}

TEST_F(RiloFacadeTest, TheDefaultProxyCarriesEveryLaterRequest) {
  // The proxy is the emulator; the target port has no listener, so only the
  // proxy can answer.
  HttpClientProxy::SetDefaultProxy(Emulator().BaseUrl());
  HttpRequest request("http://127.0.0.1:1/songdb/v1/songs");
  auto outcome = Watch(engine_->Execute(request));
  ASSERT_TRUE(Settle(outcome));
  auto recorded = Emulator().Requests();
  ASSERT_EQ(recorded.size(), 1u);
  // A proxy receives the full URL as its target, where a direct request shows just the path, so
  // this also proves the route taken.
  EXPECT_EQ(recorded[0].target, "http://127.0.0.1:1/songdb/v1/songs");
}

}  // namespace
}  // namespace kx
