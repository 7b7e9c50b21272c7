// The link's message classes and the documents the console side writes:
// console messages carry "__class" beside their members, phone messages come
// wrapped as {"root": {"__class": ..., ...}}.
#pragma once

#include <string>
#include <string_view>

#include "console_emulator/config.h"
#include "json/json.h"

namespace kx::console_emulator::wire {

// Phone to console.
inline constexpr std::string_view kHello = "KX_PhoneDataCmdHandshakeHello";
inline constexpr std::string_view kSync = "KX_PhoneDataCmdSync";
inline constexpr std::string_view kSyncEnd = "KX_PhoneDataCmdSyncEnd";  // both directions
inline constexpr std::string_view kScoringData = "KX_PhoneScoringData";
// Console to phone.
inline constexpr std::string_view kContinue = "KX_PhoneDataCmdHandshakeContinue";
inline constexpr std::string_view kNotPhoneScoring = "KX2015_NotPhoneScoring";
inline constexpr std::string_view kEnableAccel = "KX_EnableAccelValuesSending_ConsoleCommandData";
inline constexpr std::string_view kDisableAccel = "KX_DisableAccelValuesSending_ConsoleCommandData";

// Status and reason of a full console.
inline constexpr uint16_t kNoFreeSlotStatus = 4004;
inline constexpr std::string_view kNoFreeSlotReason = "No free player slot";

// The members of the handshake answer, each written as given (a scenario may
// hand the phone a wrong kind on purpose). A null pointer leaves it out.
struct ContinueFields {
  LightJSON::JSONPtr protocolVersion;
  LightJSON::JSONPtr kxVersion;
  LightJSON::JSONPtr titleID;
  LightJSON::JSONPtr phoneID;
  LightJSON::JSONPtr platformName;
  LightJSON::JSONPtr consoleName;
};

ContinueFields DefaultContinueFields(const ConsoleIdentity& identity, int phoneId);
LightJSON::JSONPtr HandshakeContinue(const ContinueFields& fields);
// A console message without members: {"__class": name}.
LightJSON::JSONPtr Bare(std::string_view className);

// One phone message taken apart. `className` is root.__class (or a direct
// __class, which is an envelope fault); `fault` says what was wrong with the
// envelope, empty when it was right.
struct PhoneEnvelope {
  std::string className;
  LightJSON::JSONPtr body;  // the object holding the members
  std::string fault;
};
PhoneEnvelope OpenPhoneEnvelope(const LightJSON::JSONPtr& document);

// The descriptor this console answers a discovery query with (compact JSON).
std::string DiscoveryAnswer(const EmulatorConfig& config, const std::string& pairingUrl);

}  // namespace kx::console_emulator::wire
