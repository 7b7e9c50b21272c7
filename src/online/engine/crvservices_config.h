// The configuration of the online-services SDK, built once at start-up from
// the build's identifiers and the app's version.
#pragma once

#include <string>

#include "online/sdk/crvservices_types.h"

namespace kx {

struct CrvservicesConfig {
  std::string ApplicationID;  // GUID text; also "Crv-AppId"
  crvservices::GameConfig GameConfig;
  crvservices::HttpConfig HttpConfig;
  crvservices::ThreadingConfig ThreadingConfig;
  crvservices::SystemConfig SystemConfig;
  crvservices::GameConfigConsole GameConfigConsole;
  crvservices::GameConfigEvent GameConfigEvent;
  crvservices::ProfilePolicy ProfilePolicy = crvservices::ProfilePolicy::UsePlatformProfile;
  crvservices::OnlineAccessContext OnlineAccessContext = crvservices::OnlineAccessContext::Standard;
  std::string SkuID;  // also "X-SkuId"
  std::string GameVersion;
  std::string SpaceID;  // GUID text
  std::string RiloEnvironment;  // "PROD", or a base URL (see RiloUrlOverrideFromEnvironment)
};

struct CrvservicesConfigInputs {
  std::string applicationId;
  std::string spaceId;
  std::string skuId;
  std::string gameVersion;
  std::string riloEnvironment;
};

// Builds the record in the SDK's order: HTTP (AutoProxy), threading, system,
// version, profile policy and access context, console, environment, ids,
// SKU, events; then the game configuration from them.
CrvservicesConfig BuildCrvservicesConfig(const CrvservicesConfigInputs& inputs);

// The environment name the SDK session is given: the setting lower-cased
// ("PROD" gives "prod"; a URL is passed whole, lower-cased).
std::string SdkEnvironmentName(const std::string& riloEnvironment);

}  // namespace kx
