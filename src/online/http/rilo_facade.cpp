/*
 * Builds the requests sent to the controller service and opens its session. CreateSession reads
 * the base URL and credentials through the online SDK, stores them in a new facade, lets
 * BuildRequest compose the session request from those fields, and stores the returned session id
 * when the engine's promise resolves. Requests built from then on carry that id. The registration
 * id provider and the debug proxy address are shared by all facades and guarded by one mutex.
 */
#include "online/http/rilo_facade.h"

#include <mutex>

#include "app/core/pref_keys.h"
#include "online/http/http_client_proxy.h"
#include "online/mobile_toolkit/crvmobile_toolkit.h"
#include "online/sdk/crvservices.h"
#include "platform/engine/application.h"
#include "platform/locale/locale_info.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"

namespace kx {

using LightJSON::JSON;

namespace {

// Function-local statics are created on first use, so the setters work even when called during
// another file's static initialization.
std::mutex& StaticsLock() {
  static std::mutex lock;
  return lock;
}

RiloFacade::RegistrationIdProvider& ProviderSlot() {
  static RiloFacade::RegistrationIdProvider provider;
  return provider;
}

std::string& ProxyAddressSlot() {
  static std::string address = build::KX_DEBUG_PROXY_URL;
  return address;
}

std::string RegistrationId() {
  RiloFacade::RegistrationIdProvider provider;
  {
    std::lock_guard<std::mutex> lock(StaticsLock());
    // The provider is copied here and called outside the lock, because the mutex is not recursive
    // and a provider that calls one of the setters would otherwise deadlock.
    provider = ProviderSlot();
  }
  return provider ? provider() : std::string();
}

// The details are nested under "mobileInfo", with the registration id sent as "firstPartyToken".
LightJSON::JSONPtr SessionBody(const std::string& registrationId) {
  auto info = JSON::Object();
  info->SetField("language", platform::GetLocaleInfo()->getLanguage());
  info->SetField("deviceId", CrvmobileToolkit::instance().DeviceUniqueId());
  info->SetField("firstPartyToken", registrationId);
  info->SetField("platform", "android");
  auto body = JSON::Object();
  body->SetField("mobileInfo", info);
  return body;
}

}  // namespace

void RiloFacade::SetRegistrationIdProvider(RegistrationIdProvider provider) {
  std::lock_guard<std::mutex> lock(StaticsLock());
  ProviderSlot() = std::move(provider);
}

void RiloFacade::SetDebugProxyAddress(std::string address) {
  std::lock_guard<std::mutex> lock(StaticsLock());
  ProxyAddressSlot() = std::move(address);
}

std::string RiloFacade::DebugProxyAddress() {
  std::lock_guard<std::mutex> lock(StaticsLock());
  return ProxyAddressSlot();
}

RiloFacade::RiloFacade(std::string applicationId, std::shared_ptr<crvservices::Facade> crvservicesFacade,
                       std::shared_ptr<IHttpEngine> httpEngine)
    : applicationId(std::move(applicationId)),
      crvservicesFacade(std::move(crvservicesFacade)),
      httpEngine(std::move(httpEngine)) {}

std::string AcceptLanguageValue() {
  auto locale = platform::GetLocaleInfo();
  std::string language = locale->getLanguage();
  std::string country = locale->getCountry();
  // "fr-,fr" would not parse at the service.
  if (country.empty()) return language;
  return language + "-" + country + "," + language;
}

HttpRequest RiloFacade::BuildRequest(const std::string& service, int32_t version, const std::string& route) const {
  if (Application::Current().isDebugBuild &&
      platform::PlayerPrefs::Instance().GetString(PrefKeys::ToggleProxySettings) == "true") {
    std::string proxy = DebugProxyAddress();
    log::Info("RILOFacade : Proxy is set to : " + proxy);
    // Although the method is const, this reaches beyond the facade: it sets the default proxy that
    // HttpEngine_Client uses, and does so again for each request built while the toggle is on.
    HttpClientProxy::SetDefaultProxy(proxy);
  }
  // Needs a base URL ending in a slash and a route starting with one: "sessions", 1 and "/session"
  // append "sessions/v1/session".
  HttpRequest request(baseUrl + service + "/v" + std::to_string(version) + route);
  request.Headers.Set("Crv-AppId", applicationId);
  request.Headers.Set("Authorization", authorizationHeader);
  request.Headers.Set("Accept-Language", AcceptLanguageValue());
  request.Headers.Set("X-SkuId", kSkuId);
  // Empty until the session is open, so the request that opens it goes without this header.
  if (!riloSessionId.empty()) request.Headers.Set("X-Rilo-SessionId", riloSessionId);
  return request;
}

Promise<std::shared_ptr<RiloFacade>> RiloFacade::CreateSession(std::string applicationId,
                                                               std::shared_ptr<crvservices::Facade> crvservicesFacade,
                                                               std::shared_ptr<IHttpEngine> httpEngine,
                                                               std::optional<std::string> riloUrlOverride) {
  using Result = Promise<std::shared_ptr<RiloFacade>>;
  // The shared pointers are copied in, not moved, because they are still used below.
  auto facade = std::make_shared<RiloFacade>(std::move(applicationId), crvservicesFacade, httpEngine);
  if (!crvservicesFacade || !httpEngine) {
    log::Error("[RiloFacade] CreateSession - no online SDK facade or HTTP engine");
    return Result::Rejected();
  }

  std::string ticket;
  std::string sdkSessionId;
  try {
    auto items = crvservicesFacade->getParametersClient()->getParametersGroupSpace("config-environment");
    for (const crvservices::ParameterItem& item : items) {
      log::Info("Space parameter: '" + item.key + "' = '" + item.value + "'");
      if (item.key == "server-url") {
        facade->baseUrl = item.value;
        log::Info("RILO base url: " + facade->baseUrl);
        break;
      }
    }
    // The override is applied only after the SDK was asked for its parameters, so an SDK error
    // rejects even when an override is given.
    if (riloUrlOverride) facade->baseUrl = *riloUrlOverride;
    if (facade->baseUrl.empty()) {
      log::Error("Unable to find the RILO base URL");
      return Result::Rejected();
    }
    // back() needs a non-empty string, which the check above guarantees.
    if (facade->baseUrl.back() != '/') facade->baseUrl += '/';
    auto info = crvservicesFacade->getAuthenticationClient()->getSessionInfo();
    ticket = info->getTicket();
    sdkSessionId = info->getSessionId();
  } catch (const crvservices::CrvservicesError& error) {
    log::Error(std::string("[RiloFacade] CreateSession - online SDK error: ") + error.what());
    return Result::Rejected();
  }
  // Must be set before BuildRequest, which copies it into the "Authorization" header.
  facade->authorizationHeader = "Crv_v1 " + ticket;

  HttpRequest request = facade->BuildRequest("sessions", 1, "/session");
  request.Method = HttpMethod::Post;
  request.Headers.Set("Crv-SessionId", sdkSessionId);
  std::string registrationId = RegistrationId();
  if (!registrationId.empty()) {
    try {
      request.PostData = SessionBody(registrationId);
    } catch (const std::exception& error) {
      log::Error(std::string("[RiloFacade] CreateSession - the device details are not available: ") + error.what());
      return Result::Rejected();
    }
  }
  // The capture keeps the facade alive until the engine settles. An answer whose body is no object
  // or has no string "sessionId" still resolves, with riloSessionId empty.
  return httpEngine->Execute(request).Then([facade](const HttpResponse& response) {
    LightJSON::JSONPtr sessionId =
        response.Body && response.Body->IsObject() ? response.Body->GetField("sessionId") : nullptr;
    facade->riloSessionId = sessionId && sessionId->IsString() ? sessionId->StringValue() : std::string();
    return facade;
  });
}

std::optional<std::string> RiloUrlOverrideFromEnvironment(const std::string& riloEnvironment) {
  // The prefix match is case-sensitive; a plain environment name gives no override, and
  // CreateSession then keeps the URL from the SDK.
  if (riloEnvironment.starts_with("http://") || riloEnvironment.starts_with("https://")) return riloEnvironment;
  return std::nullopt;
}

}  // namespace kx
