/*
 * Fills the SDK's configuration record from the build's identifiers and lower-cases the
 * environment name for the session. Later fields are built from earlier ones, so the order of the
 * assignments matters.
 */
#include "online/engine/crvservices_config.h"

namespace kx {

CrvservicesConfig BuildCrvservicesConfig(const CrvservicesConfigInputs& inputs) {
  namespace crv = crvservices;
  CrvservicesConfig config;
  config.HttpConfig.proxyType = crv::ProxyType::AutoProxy;
  config.ThreadingConfig = crv::ThreadingConfig{};
  // Reads the two fields above, so proxyType has to be set before this line.
  config.SystemConfig = crv::SystemConfig{config.ThreadingConfig, config.HttpConfig};
  config.GameVersion = inputs.gameVersion;
  config.ProfilePolicy = crv::ProfilePolicy::UsePlatformProfile;
  config.OnlineAccessContext = crv::OnlineAccessContext::Standard;
  config.GameConfigConsole = crv::GameConfigConsole{};
  config.RiloEnvironment = inputs.riloEnvironment;
  config.ApplicationID = inputs.applicationId;
  config.SpaceID = inputs.spaceId;
  config.SkuID = inputs.skuId;
  // Needs GameVersion and SkuID filled in already; earlier they would still be empty.
  config.GameConfigEvent = crv::GameConfigEvent{config.GameVersion, config.SkuID, {}};

  config.GameConfig.applicationId = config.ApplicationID;
  config.GameConfig.applicationBuildId = config.GameVersion;
  config.GameConfig.accessContext = config.OnlineAccessContext;
  config.GameConfig.eventConfig = config.GameConfigEvent;
  config.GameConfig.consoleConfig = config.GameConfigConsole;
  config.GameConfig.profilePolicy = config.ProfilePolicy;
  return config;
}

std::string SdkEnvironmentName(const std::string& riloEnvironment) {
  std::string name = riloEnvironment;
  for (char& c : name) {
    // Changes ASCII capitals only, whatever the locale: 'P' is 80, and 80 - 65 + 97 gives 112,
    // 'p'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace kx
