/*
 * Turns a discovery answer, a typed code or the service's pairing information into one console
 * descriptor, and writes a descriptor back as JSON or readable text. FromJson reads the protocol
 * text first and lets it pick the parser, and the same text later picks the JSON form in ToJson. A
 * pairing-code descriptor starts with little more than its code, and AppendPairingInfo fills in
 * the rest afterwards. URLs from both routes pass one check, and the platform is derived from the
 * title id rather than read from the data.
 */
#include "network/console/console_server.h"

#include "localization/localization_manager.h"
#include "localization/string_ids.h"
#include "network/console/pairing_url.h"
#include "network/console/protocol_validator.h"
#include "network/console/title_database.h"
#include "network/console/validation_error.h"

namespace kx {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

// Trailing slashes go first, as the descriptor keeps the URL without them.
std::string CheckedPairingUrl(std::string url) {
  url = ConsoleServer::WithoutTrailingSlashes(std::move(url));
  if (auto problem = PairingUrlProblem(url)) throw ConsoleValidationError("Unusable pairing URL (" + *problem + ")");
  return url;
}

// An IPv6 address contains colons itself, so it needs brackets before a port can be appended:
// "a::b" becomes "[a::b]", while a dotted address stays as it is.
std::string HostOfAddress(std::string_view address) {
  return address.find(':') != std::string_view::npos ? "[" + std::string(address) + "]" : std::string(address);
}

// Turns the database's empty result into an exception, so a descriptor never takes its platform
// from an unknown title.
ConsoleType ConsoleTypeOfTitle(const std::string& titleId) {
  std::optional<ConsoleType> type = TitleDatabase::ExtractConsoleType(titleId);
  if (!type) throw ConsoleValidationError("Unknown title id: " + titleId);
  return *type;
}

}  // namespace

ConsoleServer ConsoleServer::FromJson(const JSONPtr& data, std::string_view sourceIp) {
  if (!data || !data->IsObject()) throw ConsoleValidationError("The discovery answer is not a JSON object");
  ConsoleServer server;
  server.Protocol = data->GetFieldAsString("protocol");
  // Any other protocol matches neither branch and returns a descriptor holding just that text. The
  // object is local, so a parser that throws leaves the caller nothing half filled.
  if (server.Protocol == ProtocolValidator::WS_PROTOCOL_FULL) {
    server.ParseV1(*data, sourceIp);
  } else if (server.Protocol == ProtocolValidator::WS_PROTOCOL_PAIRING_CODE) {
    server.ParseV2(*data);
  }
  return server;
}

void ConsoleServer::ParseV1(const JSON& data, std::string_view sourceIp) {
  TitleId = data.GetFieldAsString("titleId");
  // Must precede the display name, whose default is the name of this platform.
  Platform = ConsoleTypeOfTitle(*TitleId);
  DisplayName = data.HasField("consoleName") ? data.GetFieldAsString("consoleName") : PlatformTypeToName(Platform);
  // The URL built from the sender's address goes through the same check as an announced one, so an
  // unusable source address throws too.
  PairingUrl = CheckedPairingUrl(data.HasField("pairingUrl")
                                     ? data.GetFieldAsString("pairingUrl")
                                     : "http://" + HostOfAddress(sourceIp) + ":" + std::to_string(kDefaultPairingPort));
}

void ConsoleServer::ParseV2(const JSON& data) { PairingCode = data.GetFieldAsString("pairingCode"); }

ConsoleServer ConsoleServer::BuildFromPairingCode(std::string pairingCode) {
  ConsoleServer server;
  server.Protocol = ProtocolValidator::WS_PROTOCOL_PAIRING_CODE;
  server.PairingCode = std::move(pairingCode);
  return server;
}

// Protocol and PairingCode stay untouched, so a completed console still counts as a pairing-code
// one and ToJson keeps writing its short form.
void ConsoleServer::AppendPairingInfo(const JSONPtr& json) {
  if (json && !json->IsObject()) throw ConsoleValidationError("The pairing information is not a JSON object");
  // Null passes the check above and is read as an empty object, which spares the field reads below
  // a null test.
  JSONPtr info = json ? json : JSON::Object();
  // Before anything is set: a console with a bad address must not be kept.
  const std::string pairingUrl = info->GetFieldAsString("pairingUrl");
  // Called for its exception alone. The trimmed copy it returns is dropped, and the stored URL is
  // trimmed in the last step.
  CheckedPairingUrl(pairingUrl);
  PairingUrl = pairingUrl;
  TlsCertificate = info->GetFieldAsString("tlsCertificate");
  TitleId = info->GetFieldAsString("titleId");
  DisplayName = info->GetFieldAsString("displayName");
  RequiresPunchPairing = info->GetFieldAsBool("requiresPunchPairing", false);
  Platform = ConsoleTypeOfTitle(*TitleId);
  PairingUrl = WithoutTrailingSlashes(*PairingUrl);
}

// Platform, certificate and punch flag are not written in either form, so a descriptor read back
// from this JSON lacks the latter two and derives its platform from the title again.
JSONPtr ConsoleServer::ToJson() const {
  JSONPtr json = JSON::Object();
  if (IsPairingCodeConsole()) {
    json->SetField("protocol", Protocol);
    json->SetField("pairingCode", PairingCode.value_or(""));
  } else {
    json->SetField("consoleName", DisplayName.value_or(""));
    json->SetField("titleId", TitleId.value_or(""));
    json->SetField("pairingUrl", PairingUrl.value_or(""));
    json->SetField("protocol", Protocol);
  }
  return json;
}

std::string ConsoleServer::ToString() const {
  return DisplayName.value_or("") + " (" + PlatformTypeToName(Platform) + " @ " + PairingUrl.value_or("") + ")";
}

bool ConsoleServer::IsPairingCodeConsole() const { return Protocol == ProtocolValidator::WS_PROTOCOL_PAIRING_CODE; }

// These are display names and differ in places from those of ConsoleTypeName, such as "WiiU"
// against "WIIU", so the two functions are not interchangeable. The PC text is looked up at each
// call, unlike the one stored in ValidateButton.
std::string ConsoleServer::PlatformTypeToName(ConsoleType type) {
  switch (type) {
    case ConsoleType::X1: return "X1";
    case ConsoleType::XScarlett: return "XScarlet";
    case ConsoleType::PS4: return "PS4";
    case ConsoleType::PS5: return "PS5";
    case ConsoleType::WIIU: return "WiiU";
    case ConsoleType::NX: return "NX";
    case ConsoleType::PC: return LocalizationManager::TryGetLocalizedString(StringId::PlatformPc, "PC");
    case ConsoleType::GGP: return "GGP";
  }
  // Reached when a number outside the enumeration was cast to the type. ToString passes this
  // exception on to its caller.
  throw ConsoleValidationError("Unknown console type: " + ConsoleTypeName(type));
}

const std::map<ConsoleType, std::string>& ConsoleServer::ValidateButton() {
  static const std::map<ConsoleType, std::string> buttons = {
      {ConsoleType::X1, "A"},
      {ConsoleType::XScarlett, "A"},
      {ConsoleType::PS4, "X"},
      {ConsoleType::PS5, "X"},
      {ConsoleType::WIIU, "A"},
      {ConsoleType::NX, "A"},
      {ConsoleType::PC, LocalizationManager::TryGetLocalizedString(StringId::AnyKey, "any key")},
      {ConsoleType::GGP, "X"},
  };
  return buttons;
}

std::string ConsoleServer::WithoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace kx
