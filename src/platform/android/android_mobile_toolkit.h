// The maker's mobile toolkit plug-in on the phone: static calls on
// IMobileToolkitPlugin::kJavaClass. Construction hands the current activity
// to the class's static "_ctx" field and throws when that fails, so that no
// half-made bridge is kept and the next use tries again. A failed call gives
// the empty answer (no id, no token, not saved), logged.
//
// Threading: the calls on the frame thread; InitNetworkCountryAndTime on a
// background thread, which it attaches to the VM for the call.
#pragma once

#include "online/mobile_toolkit/mobile_toolkit_plugin.h"
#include "platform/android/jni_support.h"

namespace kx::platform::android {

class AndroidMobileToolkit final : public IMobileToolkitPlugin {
 public:
  AndroidMobileToolkit();  // throws std::runtime_error

  std::string DeviceUniqueId() override;
  std::string UserAgent() override;
  std::string NetworkCountry() override;
  double NetworkTime() override;
  std::string GetAccessToken(std::optional<uint8_t> environment) override;
  bool SaveAccessToken(std::optional<uint8_t> environment, const std::string& token) override;
  void DeleteAccessToken(std::optional<uint8_t> environment) override;
  void InitNetworkCountryAndTime() override;

 private:
  jclass Class() const { return static_cast<jclass>(class_.get()); }
  GlobalRef class_;
};

}  // namespace kx::platform::android
