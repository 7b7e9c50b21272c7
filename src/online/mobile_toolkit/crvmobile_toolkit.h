// The app's bridge to the maker's mobile toolkit plug-in: the device's
// unique id, a user agent, the network country and time, and the stored
// access token. Every call goes to the plug-in; the bridge keeps no copies.
// Frame thread only, except the preparation's background thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "online/mobile_toolkit/mobile_toolkit_plugin.h"
#include "platform/engine/routine.h"

namespace kx {

class CrvmobileToolkit {
 public:
  static constexpr const char* Version = "1.1.0";
  static constexpr int kPrepareWaitSteps = 30;
  static constexpr double kPrepareStepSeconds = 1.0;

  using PluginFactory = std::function<std::shared_ptr<IMobileToolkitPlugin>()>;

  // The bridge, made on first use from the plug-in factory. When the
  // factory throws, the exception reaches the caller and no bridge is kept,
  // so the next use tries again.
  static CrvmobileToolkit& instance();
  // Null restores the desktop stand-in. Drops the current bridge.
  static void SetPluginFactory(PluginFactory factory);
  // Drops the current bridge; references to it dangle.
  static void ResetInstance();

  explicit CrvmobileToolkit(std::shared_ptr<IMobileToolkitPlugin> plugin);

  std::string DeviceUniqueId() { return plugin_->DeviceUniqueId(); }
  std::string UserAgent() { return plugin_->UserAgent(); }
  std::string NetworkCountry() { return plugin_->NetworkCountry(); }
  double NetworkTime() { return plugin_->NetworkTime(); }

  std::string GetAccessToken() { return plugin_->GetAccessToken(std::nullopt); }
  std::string GetAccessToken(uint8_t environment) { return plugin_->GetAccessToken(environment); }
  bool SaveAccessToken(const std::string& token) { return plugin_->SaveAccessToken(std::nullopt, token); }
  bool SaveAccessToken(uint8_t environment, const std::string& token) {
    return plugin_->SaveAccessToken(environment, token);
  }
  void DeleteAccessToken() { plugin_->DeleteAccessToken(std::nullopt); }
  void DeleteAccessToken(uint8_t environment) { plugin_->DeleteAccessToken(environment); }

  // A routine for a component to start: clears the ready flag, has the
  // plug-in prepare the network country and time on a background thread,
  // and waits for it in steps of one real second, at most 30 steps. The
  // flag is set when the plug-in is done, even after the routine gave up.
  Routine PrepareNetworkCountryAndTime();
  bool IsNetworkCountryAndTimeReady() const;

 private:
  // Shared with the background thread, which may outlive the bridge.
  struct ReadyFlag {
    mutable std::mutex mutex;
    bool ready = false;
    void Set(bool value) {
      std::lock_guard lock(mutex);
      ready = value;
    }
    bool Get() const {
      std::lock_guard lock(mutex);
      return ready;
    }
  };

  std::shared_ptr<IMobileToolkitPlugin> plugin_;
  std::shared_ptr<ReadyFlag> ready_ = std::make_shared<ReadyFlag>();
};

}  // namespace kx
