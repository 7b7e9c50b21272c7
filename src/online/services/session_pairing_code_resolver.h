// Discovery's pairing-code resolution, answered by the online session
// service. The service is looked up at each call, so the resolver may be
// handed to discovery before the online engine has made it; while there is
// none, a resolution rejects without an error value.
#pragma once

#include <string>

#include "network/discovery/pairing_code_resolver.h"

namespace kx {

class SessionPairingCodeResolver : public IPairingCodeResolver {
 public:
  Promise<LightJSON::JSONPtr> ResolvePairingCode(const std::string& pairingCode) override;
};

}  // namespace kx
