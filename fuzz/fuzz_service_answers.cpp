// links: kx_online
// Arbitrary controller-service answers through what the phone reads from
// them: the pairing information that completes a console typed by its code,
// and the choice of the dancer profile from the profile list. Nothing may
// crash or throw out other than the descriptor's own validation error; a
// completed console has no trailing "/" on its URL, and a chosen profile is
// one of the list's objects, given the session's id.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/json.h"
#include "network/console/console_server.h"
#include "network/console/validation_error.h"
#include "online/services/dancer_profile_service.h"
#include "platform/log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Answers reach the services as the HTTP engines read them.
  LightJSON::JSONPtr answer = LightJSON::JSON::TryParse(text);

  kx::ConsoleServer console = kx::ConsoleServer::BuildFromPairingCode("482913");
  try {
    console.AppendPairingInfo(answer);
    if (!console.PairingUrl || (!console.PairingUrl->empty() && console.PairingUrl->back() == '/')) std::abort();
    if (console.PairingCode != "482913") std::abort();
    (void)console.ToString();
    (void)LightJSON::JSON::Stringify(console.ToJson());
  } catch (const kx::ConsoleValidationError&) {
  }

  const std::string profileId = "9b2f7c1e-4d3a-4e8b-a6f0-2c5d8e1b7a94";
  LightJSON::JSONPtr chosen = kx::DancerProfileService::ChooseProfile(answer, profileId);
  if (chosen) {
    if (!answer || !answer->IsArray() || !chosen->IsObject()) std::abort();
    bool fromTheList = false;
    for (const LightJSON::JSONPtr& element : answer->Elements()) fromTheList = fromTheList || element == chosen;
    if (!fromTheList) std::abort();
    chosen->SetField("profileId", profileId);
    if (chosen->GetFieldAsString("profileId") != profileId) std::abort();
  }
  return 0;
}
