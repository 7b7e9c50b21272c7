// The controller service's facade: it composes every request to the service
// (base URL, versioned path, common headers) and opens the service's
// session. The session service keeps one facade per controller session.
//
// Building a request, for the services:
//   HttpRequest request = facade->BuildRequest("sessions", 1, "/pairing-info?code=" + EscapeQueryValue(code));
//   request.Method = HttpMethod::Get;          // then a body, extra headers
//   engine->Execute(request).Then(...).Fail(...);
// BuildRequest gives a GET to baseUrl + service + "/v" + version + route
// (FailFromStatusCode true, no body) with the headers, in this order:
// "Crv-AppId", "Authorization", "Accept-Language", "X-SkuId", and
// "X-Rilo-SessionId" once the session is open.
//
// Frame thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "online/http/http_request.h"
#include "online/http/i_http_engine.h"
#include "platform/build_settings.h"
#include "platform/engine/promise.h"

namespace kx {

namespace crvservices {
class Facade;
}

class RiloFacade {
 public:
  // Where the push registration id comes from (the notification manager
  // installs its own); null or an empty answer: none, and the session is
  // opened without a body.
  using RegistrationIdProvider = std::function<std::string()>;
  static void SetRegistrationIdProvider(RegistrationIdProvider provider);

  // The debug proxy address (debug builds, "ToggleProxySettings" = "true").
  static void SetDebugProxyAddress(std::string address);
  static std::string DebugProxyAddress();

  // The SKU sent as "X-SkuId".
  static constexpr const char* kSkuId = build::KX_CRV_SKU_ID;

  RiloFacade(std::string applicationId, std::shared_ptr<crvservices::Facade> crvservicesFacade,
             std::shared_ptr<IHttpEngine> httpEngine);

  HttpRequest BuildRequest(const std::string& service, int32_t version, const std::string& route) const;

  // Opens a controller-service session: base URL from the SDK's
  // "config-environment" space parameters ("server-url"), replaced by
  // `riloUrlOverride` when given; then POST sessions/v1/session. Resolves
  // with the open facade; rejects at once without an error value when there
  // is no base URL (nothing is sent) or the SDK fails; otherwise the
  // engine's rejection passes through.
  static Promise<std::shared_ptr<RiloFacade>> CreateSession(std::string applicationId,
                                                            std::shared_ptr<crvservices::Facade> crvservicesFacade,
                                                            std::shared_ptr<IHttpEngine> httpEngine,
                                                            std::optional<std::string> riloUrlOverride);

  // Fields, in order.
  std::string applicationId;
  std::shared_ptr<crvservices::Facade> crvservicesFacade;
  std::shared_ptr<IHttpEngine> httpEngine;
  std::string baseUrl;
  std::string authorizationHeader;
  std::string riloSessionId;
};

// The controller service's URL override named by an environment setting:
// the whole value when it begins with "http://" or "https://", else none.
std::optional<std::string> RiloUrlOverrideFromEnvironment(const std::string& riloEnvironment);

// "language-COUNTRY,language" from the locale plug-in ("fr-FR,fr"); just the
// language when the plug-in names no country.
std::string AcceptLanguageValue();

}  // namespace kx
