// The mobile toolkit on the desktop: the device id and access tokens are
// files in the persistent data folder, the user agent names the app and the
// operating system, the network country is the locale's and the network
// time is the system clock's.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "online/mobile_toolkit/mobile_toolkit_plugin.h"
#include "platform/locale/locale_info.h"

namespace kx {

struct DesktopMobileToolkitSettings {
  std::string appName = "KinexaController";
  std::string appVersion;  // empty: the build's app version
  // Empty: the persistent data folder at each call.
  std::filesystem::path folder;
  // Null: the process's locale plug-in.
  std::shared_ptr<platform::ILocaleInfo> locale;
  // Seconds since 1970-01-01 UTC. Null: the system clock.
  std::function<double()> clock;
};

class DesktopMobileToolkit : public IMobileToolkitPlugin {
 public:
  static constexpr const char* kDeviceIdFile = "crvmobile_device_id";
  static constexpr const char* kAccessTokenFile = "crvmobile_access_token";

  explicit DesktopMobileToolkit(DesktopMobileToolkitSettings settings = {});

  std::string DeviceUniqueId() override;
  std::string UserAgent() override;
  std::string NetworkCountry() override;
  double NetworkTime() override;
  std::string GetAccessToken(std::optional<uint8_t> environment) override;
  bool SaveAccessToken(std::optional<uint8_t> environment, const std::string& token) override;
  void DeleteAccessToken(std::optional<uint8_t> environment) override;
  // Both are at hand at once on the desktop.
  void InitNetworkCountryAndTime() override {}

 private:
  std::filesystem::path Folder() const;
  std::filesystem::path AccessTokenPath(std::optional<uint8_t> environment) const;

  DesktopMobileToolkitSettings settings_;
  std::mutex mutex_;  // one device id is made even when two threads ask first
};

}  // namespace kx
