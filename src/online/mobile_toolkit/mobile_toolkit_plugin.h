// The maker's mobile toolkit plug-in, as the bridge calls it. On Android
// each operation is a static call on the Java class kJavaClass (names
// below); on the desktop DesktopMobileToolkit stands in for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx {

class IMobileToolkitPlugin {
 public:
  virtual ~IMobileToolkitPlugin() = default;

  // "corvanaDeviceUniqueId": an id that stays the same for this device.
  virtual std::string DeviceUniqueId() = 0;
  // "corvanaUserAgent".
  virtual std::string UserAgent() = 0;
  // "network_country".
  virtual std::string NetworkCountry() = 0;
  // "network_time".
  virtual double NetworkTime() = 0;
  // "crvmobileAccessToken_get", with the environment byte when given. Empty
  // when no token is stored.
  virtual std::string GetAccessToken(std::optional<uint8_t> environment) = 0;
  // "crvmobileAccessToken_save": true when saved.
  virtual bool SaveAccessToken(std::optional<uint8_t> environment, const std::string& token) = 0;
  // "crvmobileAccessToken_delete": nothing happens when none is stored.
  virtual void DeleteAccessToken(std::optional<uint8_t> environment) = 0;
  // "network_countryAndTime_init", then the join() of the Java thread it
  // returns: blocks until the country and time are known, or forever.
  // Called on a background thread; an Android implementation attaches that
  // thread to the Java virtual machine (detaching it after when it attached
  // it), and clears and logs any Java exception after each step.
  virtual void InitNetworkCountryAndTime() = 0;

  // The Java side of the plug-in.
  static constexpr const char* kJavaClass = "corvana.mobile.CrvmobileToolkit";
  // Static field that receives the current activity when the bridge is made.
  static constexpr const char* kContextField = "_ctx";
  static constexpr const char* kContextFieldSignature = "Landroid/content/Context;";
  static constexpr const char* kDeviceUniqueIdMethod = "corvanaDeviceUniqueId";
  static constexpr const char* kUserAgentMethod = "corvanaUserAgent";
  static constexpr const char* kNetworkCountryMethod = "network_country";
  static constexpr const char* kNetworkTimeMethod = "network_time";
  static constexpr const char* kAccessTokenGetMethod = "crvmobileAccessToken_get";
  static constexpr const char* kAccessTokenSaveMethod = "crvmobileAccessToken_save";
  static constexpr const char* kAccessTokenDeleteMethod = "crvmobileAccessToken_delete";
  static constexpr const char* kCountryAndTimeInitMethod = "network_countryAndTime_init";
};

}  // namespace kx
