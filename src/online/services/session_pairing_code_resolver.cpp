/*
 * Forwards a pairing code to the session service found at the time of the call, which copies the
 * text before its asynchronous work starts.
 */
#include "online/services/session_pairing_code_resolver.h"

#include "online/engine/online_engine.h"
#include "online/services/session_service.h"

namespace kx {

Promise<LightJSON::JSONPtr> SessionPairingCodeResolver::ResolvePairingCode(const std::string& pairingCode) {
  return OnlineEngine::UseService(OnlineEngine::Session, "Session", [&pairingCode](SessionService& session) {
    return session.ResolvePairingCode(pairingCode);
  });
}

}  // namespace kx
