/*
 * Builds the JSON documents the console sends and takes apart those a phone sends. Outgoing
 * messages start from a bare object with its class name, to which the handshake answer adds its
 * fields. Incoming documents are judged leniently: a badly wrapped message still yields what could
 * be read, together with a description of the fault.
 */
#include "console_emulator/wire.h"

namespace kx::console_emulator::wire {

using LightJSON::JSON;
using LightJSON::JSONPtr;

ContinueFields DefaultContinueFields(const ConsoleIdentity& identity, int phoneId) {
  ContinueFields f;
  f.protocolVersion = JSON::Number(identity.protocolVersion);
  f.kxVersion = JSON::String(identity.kxVersion);
  f.titleID = JSON::String(identity.titleId);
  f.phoneID = JSON::Number(phoneId);
  f.platformName = JSON::String(identity.platformName);
  f.consoleName = JSON::String(identity.consoleName);
  return f;
}

// Fields are JSON values rather than plain types, so that a caller can swap in another kind or
// leave one null to omit it.
JSONPtr HandshakeContinue(const ContinueFields& fields) {
  JSONPtr message = Bare(kContinue);
  auto put = [&](const char* name, const JSONPtr& value) {
    if (value) message->SetField(name, value);
  };
  put("protocolVersion", fields.protocolVersion);
  put("kxVersion", fields.kxVersion);
  put("titleID", fields.titleID);
  put("phoneID", fields.phoneID);
  put("platformName", fields.platformName);
  put("consoleName", fields.consoleName);
  return message;
}

JSONPtr Bare(std::string_view className) {
  JSONPtr message = JSON::Object();
  message->SetField("__class", std::string(className));
  return message;
}

// A fault doesn't mean the result is empty. {"__class":"KX_PhoneDataCmdSync"} without a root gives
// the class name, the document itself as body and a fault, so callers must check each part they
// use.
PhoneEnvelope OpenPhoneEnvelope(const JSONPtr& document) {
  PhoneEnvelope result;
  if (!document || !document->IsObject()) {
    result.fault = "not a JSON object";
    return result;
  }
  const auto& members = document->Children();
  const JSONPtr* root = members.find("root");
  if (!root || !*root || !(*root)->IsObject()) {
    // Tolerated so the message is still counted, but a phone must not send it.
    const JSONPtr* direct = members.find("__class");
    if (direct && *direct && (*direct)->IsString()) {
      result.className = (*direct)->StringValue();
      result.body = document;
      result.fault = "no \"root\" wrapper";
    } else {
      result.fault = "no \"root\" object";
    }
    return result;
  }
  result.body = *root;
  const auto& inner = (*root)->Children();
  const JSONPtr* cls = inner.find("__class");
  if (!cls || !*cls || !(*cls)->IsString()) {
    result.fault = "root has no \"__class\" text";
    return result;
  }
  result.className = (*cls)->StringValue();
  // One fault is reported at most, and extra members win over a misplaced "__class". Calling
  // front() is valid here because "__class" was found, so root has at least one member.
  if (members.size() != 1) {
    result.fault = "members beside \"root\"";
  } else if (inner.entries().front().first != "__class") {
    result.fault = "\"__class\" is not the first member of root";
  }
  return result;
}

// Version 2 answers with just the protocol and pairing code; any other version gets the longer
// form, where the console name and pairing URL can be switched off.
std::string DiscoveryAnswer(const EmulatorConfig& config, const std::string& pairingUrl) {
  JSONPtr answer = JSON::Object();
  if (config.discoveryVersion == 2) {
    answer->SetField("protocol", config.EffectiveProtocol());
    answer->SetField("pairingCode", config.pairingCode);
  } else {
    if (config.answerConsoleName) answer->SetField("consoleName", config.identity.consoleName);
    answer->SetField("titleId", config.identity.titleId);
    if (config.answerPairingUrl) answer->SetField("pairingUrl", pairingUrl);
    answer->SetField("protocol", config.EffectiveProtocol());
  }
  return JSON::Stringify(answer);
}

}  // namespace kx::console_emulator::wire
