// The online session record the session service hands out: the guest user's
// SDK session (ticket, ids, name) and the open controller-service session.
// Copies share the facade objects, so a copy taken before a refresh keeps
// working with the sessions it was given.
#pragma once

#include <memory>
#include <string>

#include "online/http/rilo_facade.h"
#include "online/sdk/crvservices.h"

namespace kx {

struct GameSession {
  std::string AuthorizationHeader;  // "Crv_v1 " + CrvTicket
  std::string Name;                 // the user's name on the platform
  std::string ProfileId;            // GUID text
  std::string SessionId;            // the SDK session id, GUID text
  std::string CrvTicket;            // the SDK session ticket, UTF-8
  // The open controller-service session; null until it is open and after
  // the SDK session was found invalid.
  std::shared_ptr<::kx::RiloFacade> RiloFacade;
  // The one SDK facade of the app, made with the session service.
  std::shared_ptr<crvservices::Facade> CrvservicesFacade;
  // Credentials of the guest user created last; null before the first one.
  std::shared_ptr<crvservices::PlayerCredentialsMobile> UserCredentials;
};

}  // namespace kx
