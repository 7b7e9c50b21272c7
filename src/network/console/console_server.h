// One console the phone can talk to: how to reach it, how to secure the
// link, and what it runs. Built from discovery answers, from a pairing code
// completed by the online service, or by the platform plug-in; written back
// to JSON by the discovery relay.
//
// The operations that read outside data throw ConsoleValidationError with
// a fixed text; their callers catch and log it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "network/console/console_type.h"

namespace kx {

struct ConsoleServer {
  // Also the WebSocket subprotocol of the session.
  std::string Protocol;
  std::optional<std::string> PairingCode;
  // "http://" or "https://", host and port, no trailing "/".
  std::optional<std::string> PairingUrl;
  // The console's certificate, pinned by its public key.
  std::optional<std::string> TlsCertificate;
  ConsoleType Platform = ConsoleType::X1;
  std::optional<std::string> TitleId;
  std::optional<std::string> DisplayName;
  bool RequiresPunchPairing = false;

  // A descriptor from a discovery answer sent from `sourceIp` (dotted form).
  // "protocol" decides the form: the legacy one (title and URL), the pairing
  // code one, or any other, which sets nothing else. Throws for an answer
  // that is not a JSON object, for a legacy answer with an unknown title and
  // for one whose pairing URL fails PairingUrlProblem.
  static ConsoleServer FromJson(const LightJSON::JSONPtr& data, std::string_view sourceIp);
  // Legacy answer: "titleId", optional "consoleName" and "pairingUrl"; the
  // sender's address on port 8080 stands in for a missing URL.
  void ParseV1(const LightJSON::JSON& data, std::string_view sourceIp);
  // Pairing-code answer: "pairingCode".
  void ParseV2(const LightJSON::JSON& data);
  // A console known only by the code the player typed.
  static ConsoleServer BuildFromPairingCode(std::string pairingCode);
  // Completes a pairing-code descriptor from the online service's pairing
  // information. Throws for an unknown title id, leaving the fields set
  // before the platform (URL, certificate, title, name, punch flag) set, and
  // for a pairing URL that fails PairingUrlProblem, before setting anything.
  void AppendPairingInfo(const LightJSON::JSONPtr& json);

  // Pairing-code descriptors: {protocol, pairingCode}; any other:
  // {consoleName, titleId, pairingUrl, protocol}. Every value is a text; a
  // field never set is written as the empty text.
  LightJSON::JSONPtr ToJson() const;
  // DisplayName + " (" + platform name + " @ " + PairingUrl + ")".
  std::string ToString() const;

  // True when Protocol is the pairing-code one ("v2." + root).
  bool IsPairingCodeConsole() const;

  // The platform's name as shown to the player; PC is a localized text.
  // Throws "Unknown console type: " + the value for a value outside the
  // enumeration.
  static std::string PlatformTypeToName(ConsoleType type);
  // The controller button that validates on each platform, for help texts.
  // Built at the first call, in the phone's language of that moment.
  static const std::map<ConsoleType, std::string>& ValidateButton();

  // Drops every trailing "/".
  static std::string WithoutTrailingSlashes(std::string url);

  // The port assumed when a legacy answer names no URL.
  static constexpr int kDefaultPairingPort = 8080;

  bool operator==(const ConsoleServer&) const = default;
};

}  // namespace kx
