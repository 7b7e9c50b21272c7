/*
 * The tests follow a ConsoleServer descriptor from its two sources to its two outputs. FromJson
 * builds one from a discovery answer in a single step, while BuildFromPairingCode starts one that
 * AppendPairingInfo completes later; ToJson and ToString then write it out. The protocol text, kV1
 * or kV2, selects which fields of a discovery answer count. Failures arrive as
 * ConsoleValidationError, which ErrorOf turns into text so that success and failure can be
 * compared alike.
 */
#include "network/console/console_server.h"

#include <gtest/gtest.h>

#include "localization/localization_manager.h"
#include "network/console/protocol_validator.h"
#include "network/console/validation_error.h"
#include "platform/engine/engine.h"
#include "test_consoles.h"

namespace kx {
namespace {

using LightJSON::JSON;

// Both texts are spliced unescaped into the JSON literals below, so the root must not contain a
// quote or a backslash.
const std::string kV1 = "v1." + std::string(build::WS_PROTOCOL_ROOT);
const std::string kV2 = "v2." + std::string(build::WS_PROTOCOL_ROOT);

ConsoleServer FromText(const std::string& text, const std::string& sourceIp = "127.0.0.5") {
  return ConsoleServer::FromJson(JSON::Parse(text), sourceIp);
}

// Only ConsoleValidationError is turned into text. Any other exception leaves this function and
// fails the test that called it.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ConsoleValidationError& e) {
    return e.what();
  }
  return "no error";
}

// The expected texts are spelled out instead of being built from the constants, so a changed root
// fails here even if all the constants change together.
TEST(ConsoleServerTest, ProtocolRootIsTheBuildSetting) {
  EXPECT_EQ(ProtocolValidator::WS_PROTOCOL_ROOT, "kx.controller.discovery");
  EXPECT_EQ(ProtocolValidator::WS_PROTOCOL_FULL, "v1.kx.controller.discovery");
  EXPECT_EQ(ProtocolValidator::WS_PROTOCOL_SUFFIX, ".kx.controller.discovery");
}

// The optional fields keep "never set" apart from "set to an empty text": V2 expects no pairing
// URL at all, while V2WithoutCode expects a pairing code that is present but empty.
struct AnswerCase {
  const char* name;
  std::string json;
  std::string protocol;
  std::optional<std::string> pairingCode;
  std::optional<std::string> pairingUrl;
  ConsoleType platform;
  std::optional<std::string> titleId;
  std::optional<std::string> displayName;
};

class AnswerFormTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerFormTest, BuildsTheDescriptorOfEachForm) {
  const AnswerCase& c = GetParam();
  ConsoleServer server = FromText(c.json);
  EXPECT_EQ(server.Protocol, c.protocol);
  EXPECT_EQ(server.PairingCode, c.pairingCode);
  EXPECT_EQ(server.PairingUrl, c.pairingUrl);
  EXPECT_EQ(server.Platform, c.platform);
  EXPECT_EQ(server.TitleId, c.titleId);
  EXPECT_EQ(server.DisplayName, c.displayName);
  // The same for every row: none of these answers carries a certificate or a punch request, and
  // the descriptor must not invent either.
  EXPECT_EQ(server.TlsCertificate, std::nullopt);
  EXPECT_FALSE(server.RequiresPunchPairing);
}

INSTANTIATE_TEST_SUITE_P(
    DiscoveryAnswers, AnswerFormTest,
    ::testing::Values(
        // The sender's address and port 8080 stand in for the URL, the
        // platform's name for the console's.
        AnswerCase{"V1Bare", R"({"titleId":"KXPA21001","protocol":")" + kV1 + R"("})", kV1, std::nullopt,
                   "http://127.0.0.5:8080", ConsoleType::PS4, "KXPA21001", "PS4"},
        AnswerCase{"V1Full",
                   R"({"consoleName":"Den","titleId":"6B582201","pairingUrl":"https://127.0.0.9:9443","protocol":")" +
                       kV1 + R"("})",
                   kV1, std::nullopt, "https://127.0.0.9:9443", ConsoleType::X1, "6B582201", "Den"},
        AnswerCase{"V1TrailingSlashes",
                   R"({"titleId":"01006B58C2200000","pairingUrl":"http://127.0.0.9:8080//","protocol":")" + kV1 +
                       R"("})",
                   kV1, std::nullopt, "http://127.0.0.9:8080", ConsoleType::NX, "01006B58C2200000", "NX"},
        AnswerCase{"V1SharedIdTakesTheFirstRow", R"({"titleId":"6B582101","protocol":")" + kV1 + R"("})", kV1,
                   std::nullopt, "http://127.0.0.5:8080", ConsoleType::X1, "6B582101", "X1"},
        AnswerCase{"V2", R"({"protocol":")" + kV2 + R"(","pairingCode":"654321"})", kV2, "654321", std::nullopt,
                   ConsoleType::X1, std::nullopt, std::nullopt},
        AnswerCase{"V2WithoutCode", R"({"protocol":")" + kV2 + R"("})", kV2, "", std::nullopt, ConsoleType::X1,
                   std::nullopt, std::nullopt},
        // Another protocol (or the legacy one of another root) sets nothing else.
        AnswerCase{"OtherVersion", R"({"protocol":"v3.kx.controller.discovery","titleId":"KXPA21001"})",
                   "v3.kx.controller.discovery", std::nullopt, std::nullopt, ConsoleType::X1, std::nullopt,
                   std::nullopt},
        AnswerCase{"OtherRoot", R"({"protocol":"v1.other.root","titleId":"KXPA21001"})", "v1.other.root",
                   std::nullopt, std::nullopt, ConsoleType::X1, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(ConsoleServerTest, LegacyAnswersWithUnknownTitlesAndNonObjectsAreErrors) {
  EXPECT_EQ(ErrorOf([] { FromText(R"({"titleId":"KXZZ00000","protocol":")" + kV1 + R"("})"); }),
            "Unknown title id: KXZZ00000");
  // A missing title id is looked up as an empty text, so the message ends right after the colon
  // and its space.
  EXPECT_EQ(ErrorOf([] { FromText(R"({"protocol":")" + kV1 + R"("})"); }), "Unknown title id: ");
  // An array is valid JSON, so parsing succeeds and FromJson itself has to refuse it. A null
  // pointer gets the same message.
  EXPECT_EQ(ErrorOf([] { FromText("[1,2]"); }), "The discovery answer is not a JSON object");
  EXPECT_EQ(ErrorOf([] { ConsoleServer::FromJson(nullptr, "127.0.0.1"); }),
            "The discovery answer is not a JSON object");
}

TEST(ConsoleServerTest, PairingCodeDescriptorIsCompletedByThePairingInformation) {
  ConsoleServer server = ConsoleServer::BuildFromPairingCode("482913");
  // Only the protocol and the code are set on the expected descriptor; the comparison thus checks
  // that the other fields still have their defaults.
  ConsoleServer expected;
  expected.Protocol = kV2;
  expected.PairingCode = "482913";
  EXPECT_EQ(server, expected);

  // All three trailing slashes are removed, and the certificate text is stored as it came, without
  // being parsed. The pairing code from the first step must survive this one.
  server.AppendPairingInfo(JSON::Parse(
      R"({"pairingUrl":"https://127.0.0.7:4443///","tlsCertificate":"-----BEGIN CERTIFICATE-----","titleId":"KXQE22002",)"
      R"("displayName":"Lounge","requiresPunchPairing":true})"));
  EXPECT_EQ(server.PairingUrl, "https://127.0.0.7:4443");
  EXPECT_EQ(server.TlsCertificate, "-----BEGIN CERTIFICATE-----");
  EXPECT_EQ(server.TitleId, "KXQE22002");
  EXPECT_EQ(server.DisplayName, "Lounge");
  EXPECT_TRUE(server.RequiresPunchPairing);
  EXPECT_EQ(server.Platform, ConsoleType::PS5);
  EXPECT_EQ(server.PairingCode, "482913");

  // Absent texts become empty here instead of staying unset, unlike the certificate of a discovery
  // answer, which remains std::nullopt. An absent requiresPunchPairing counts as false.
  ConsoleServer noPunch = ConsoleServer::BuildFromPairingCode("1");
  noPunch.AppendPairingInfo(JSON::Parse(R"({"pairingUrl":"http://127.0.0.7:1","titleId":"KXPC-2017-WIN"})"));
  EXPECT_FALSE(noPunch.RequiresPunchPairing);
  EXPECT_EQ(noPunch.TlsCertificate, "");
  EXPECT_EQ(noPunch.DisplayName, "");
  EXPECT_EQ(noPunch.Platform, ConsoleType::PC);
}

// AppendPairingInfo is not all or nothing. The URL, title id and display name are stored before
// the title lookup throws, so a caller that catches the error holds a partly filled descriptor.
// The slash left on the URL shows that trimming comes after the lookup, and the platform stays at
// X1.
TEST(ConsoleServerTest, UnknownTitleInPairingInformationKeepsTheFieldsSetBefore) {
  ConsoleServer server = ConsoleServer::BuildFromPairingCode("7");
  EXPECT_EQ(ErrorOf([&] {
              server.AppendPairingInfo(
                  JSON::Parse(R"({"pairingUrl":"http://127.0.0.7:1/","titleId":"nope","displayName":"Den"})"));
            }),
            "Unknown title id: nope");
  EXPECT_EQ(server.PairingUrl, "http://127.0.0.7:1/");
  EXPECT_EQ(server.TitleId, "nope");
  EXPECT_EQ(server.DisplayName, "Den");
  EXPECT_EQ(server.Platform, ConsoleType::X1);
}

struct UrlCase {
  const char* name;
  // A std::string, not a char pointer, so that the Nul row can hold a zero byte in the middle. Its
  // length is given as 22: 16 characters up to the address, the zero byte and the 5 of ":8080".
  std::string url;
  bool usable;
};

class PairingUrlTest : public ::testing::TestWithParam<UrlCase> {};

// The same check guards both doors: a discovery answer and the service's
// pairing information. A refused URL leaves no address on the descriptor.
TEST_P(PairingUrlTest, OnlyAPlainBaseAddressIsTaken) {
  const UrlCase& c = GetParam();
  LightJSON::JSONPtr answer = JSON::Object();
  // A known title id keeps the lookup from failing, so an error can only come from the URL.
  answer->SetField("titleId", "KXPA21001");
  answer->SetField("pairingUrl", c.url);
  answer->SetField("protocol", kV1);
  const std::string discoveryError = ErrorOf([&] { ConsoleServer::FromJson(answer, "127.0.0.5"); });

  ConsoleServer pairing = ConsoleServer::BuildFromPairingCode("482913");
  const std::string pairingError = ErrorOf([&] { pairing.AppendPairingInfo(answer); });
  if (c.usable) {
    EXPECT_EQ(discoveryError, "no error");
    EXPECT_EQ(pairingError, "no error");
    EXPECT_TRUE(pairing.PairingUrl.has_value());
  } else {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check. The detail inside the brackets is left open here, but the next line requires
    // both ways in to give the same full text.
    EXPECT_EQ(discoveryError.rfind("Unusable pairing URL (", 0), 0u) << discoveryError;
    EXPECT_EQ(pairingError, discoveryError);
    // The check must run before the URL is stored, in contrast to an unknown title id, which
    // leaves the URL in place.
    EXPECT_EQ(pairing.PairingUrl, std::nullopt);
  }
}

// One closing slash is accepted, but a path or a query is not, since the descriptor holds a base
// address only. Ports run from 1 to 65535 in plain digits, so "+80" and an empty port are refused.
// The scheme must be lower case here, whereas WsUrl::Parse also accepts "WSS".
INSTANTIATE_TEST_SUITE_P(
    Urls, PairingUrlTest,
    ::testing::Values(UrlCase{"Http", "http://192.168.1.12:8080", true},
                      UrlCase{"HttpsWithSlash", "https://console.local:4443/", true},
                      UrlCase{"NoPort", "http://den-console", true},
                      UrlCase{"Ipv6", "http://[fe80::1]:8080", true},
                      UrlCase{"HighestPort", "http://127.0.0.1:65535", true},
                      UrlCase{"File", "file:///etc/passwd", false},
                      UrlCase{"Script", "javascript:alert(1)", false},
                      UrlCase{"Ftp", "ftp://127.0.0.1:21", false},
                      UrlCase{"UpperCaseScheme", "HTTP://127.0.0.1:8080", false},
                      UrlCase{"CrLfInPath", "http://127.0.0.1:8080/x\r\nHost: evil", false},
                      UrlCase{"CrLfInHost", "http://127.0.0.1\r\nX: 1:8080", false},
                      UrlCase{"Space", "http://127.0.0.1:8080 x", false},
                      UrlCase{"Nul", std::string("http://127.0.0.1\0:8080", 22), false},
                      UrlCase{"UserInfo", "http://user:pw@127.0.0.1:8080", false},
                      UrlCase{"PortTooHigh", "http://127.0.0.1:99999", false},
                      UrlCase{"PortZero", "http://127.0.0.1:0", false},
                      UrlCase{"EmptyPort", "http://127.0.0.1:", false},
                      UrlCase{"SignedPort", "http://127.0.0.1:+80", false},
                      UrlCase{"Path", "http://127.0.0.1:8080/smartphone", false},
                      UrlCase{"Query", "http://127.0.0.1:8080?x=1", false},
                      UrlCase{"NoHost", "http://:8080", false},
                      UrlCase{"Empty", "", false},
                      UrlCase{"BadIpv6", "http://[nothex]:8080", false}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// Without the brackets the colons of the address could not be told from the one before the port:
// "::1" with port 8080 would read "::1:8080".
TEST(ConsoleServerTest, AnIpv6SenderStandsInForTheHostInBrackets) {
  ConsoleServer server = FromText(R"({"titleId":"KXPA21001","protocol":")" + kV1 + R"("})", "::1");
  EXPECT_EQ(server.PairingUrl, "http://[::1]:8080");
}

// Comparing the written text rather than single fields also fixes the order of the members. The
// writer escapes each slash as "\/", which the expected text has to repeat. DisplayName goes out
// under the key "consoleName".
TEST(ConsoleServerTest, ToJsonWritesTheTwoFormsInOrder) {
  ConsoleServer byUrl = FromText(R"({"consoleName":"Den","titleId":"KXPA21001","protocol":")" + kV1 + R"("})");
  EXPECT_EQ(JSON::Stringify(byUrl.ToJson()),
            R"({"consoleName":"Den","titleId":"KXPA21001","pairingUrl":"http:\/\/127.0.0.5:8080","protocol":")" + kV1 +
                R"("})");
  // The pairing-code form whatever else the descriptor learnt.
  ConsoleServer byCode = ConsoleServer::BuildFromPairingCode("482913");
  // The descriptor now has a URL and a title id as well, yet neither may appear in the output.
  byCode.AppendPairingInfo(JSON::Parse(R"({"pairingUrl":"http://127.0.0.7:1","titleId":"KXPA21001"})"));
  EXPECT_EQ(JSON::Stringify(byCode.ToJson()), R"({"protocol":")" + kV2 + R"(","pairingCode":"482913"})");
  // Fields never set are empty texts.
  EXPECT_EQ(JSON::Stringify(ConsoleServer{}.ToJson()), R"({"consoleName":"","titleId":"","pairingUrl":"","protocol":""})");
}

// An unset name or URL prints as nothing while the punctuation stays, so an empty descriptor gives
// " (X1 @ )" with its default platform.
TEST(ConsoleServerTest, ToStringNamesTheConsolePlatformAndUrl) {
  ConsoleServer server =
      testing::UrlConsole(kV1, "http://127.0.0.5:8080", ConsoleType::XScarlett, std::nullopt, "Living room");
  EXPECT_EQ(server.ToString(), "Living room (XScarlet @ http://127.0.0.5:8080)");
  EXPECT_EQ(ConsoleServer{}.ToString(), " (X1 @ )");
}

TEST(ConsoleServerTest, PlatformNamesAndValidateButtons) {
  const std::pair<ConsoleType, const char*> names[] = {
      {ConsoleType::X1, "X1"},   {ConsoleType::XScarlett, "XScarlet"}, {ConsoleType::PS4, "PS4"},
      {ConsoleType::PS5, "PS5"}, {ConsoleType::WIIU, "WiiU"},         {ConsoleType::NX, "NX"},
      {ConsoleType::PC, "PC"},   {ConsoleType::GGP, "GGP"}};
  // This test creates no Engine, and PC then yields the plain "PC". With a LocalizationManager in
  // place the name depends on the language, as PcNameIsTheLocalizedText shows.
  for (const auto& [type, name] : names) EXPECT_EQ(ConsoleServer::PlatformTypeToName(type), name);
  // The cast makes a value outside the enumerators, which must end in an error that carries the
  // number instead of an empty name.
  EXPECT_EQ(ErrorOf([] { ConsoleServer::PlatformTypeToName(static_cast<ConsoleType>(42)); }),
            "Unknown console type: 42");

  const std::map<ConsoleType, std::string> expected = {
      {ConsoleType::X1, "A"},  {ConsoleType::XScarlett, "A"}, {ConsoleType::PS4, "X"},      {ConsoleType::PS5, "X"},
      {ConsoleType::WIIU, "A"}, {ConsoleType::NX, "A"},       {ConsoleType::PC, "any key"}, {ConsoleType::GGP, "X"}};
  // Comparing whole maps also catches a missing or an extra platform, not just a wrong button.
  EXPECT_EQ(ConsoleServer::ValidateButton(), expected);
}

// Reports fixed values so that the localized text does not depend on the settings of the machine
// that runs the test.
class FixedLocale : public platform::ILocaleInfo {
 public:
  std::string getLanguage() override { return "ru"; }
  std::string getCountry() override { return "RU"; }
};

TEST(ConsoleServerTest, PcNameIsTheLocalizedText) {
  // PlatformTypeToName receives only the type, so it has to find the LocalizationManager through
  // shared state. The engine that holds the component must therefore live until both checks are
  // done.
  Engine engine;
  LocalizationSources sources;
  sources.localeInfo = std::make_shared<FixedLocale>();
  sources.systemLanguage = platform::SystemLanguage::Russian;
  engine.CreateElement("localization")->AddComponent<LocalizationManager>(sources);
  EXPECT_EQ(ConsoleServer::PlatformTypeToName(ConsoleType::PC), "ПК");
  ConsoleServer server = testing::UrlConsole(kV1, "http://127.0.0.5:8080", ConsoleType::PC, std::nullopt, "Desk");
  // ToString takes the platform name from the same localized lookup, so its output changes with
  // the language too and is no stable key.
  EXPECT_EQ(server.ToString(), "Desk (ПК @ http://127.0.0.5:8080)");
}

}  // namespace
}  // namespace kx
