// What discovery needs of the online session service: turning a pairing
// code into the console's pairing information.
#pragma once

#include <string>

#include "json/json.h"
#include "platform/engine/promise.h"

namespace kx {

class IPairingCodeResolver {
 public:
  virtual ~IPairingCodeResolver() = default;

  // Resolves with the service's pairing-information object ("pairingUrl",
  // "tlsCertificate", "titleId", "displayName", "requiresPunchPairing").
  // Rejects with an HTTPReqStateStatusCode when the service answered with a
  // failure or did not answer (404: unknown code, 400: malformed request,
  // 503: maintenance, states 6 and 7: time-out), or without a value when the
  // online session could not be opened. Settles on the frame thread.
  virtual Promise<LightJSON::JSONPtr> ResolvePairingCode(const std::string& pairingCode) = 0;
};

}  // namespace kx
