/*
 * Holds one process-wide bridge and the factory that supplies its plug-in, both guarded by a
 * single mutex. The bridge is built on first use and dropped whenever the factory is replaced, so
 * a new factory takes effect at the next instance() call. Preparation runs on a detached thread
 * that reports back through a shared flag, which the routine polls.
 */
#include "online/mobile_toolkit/crvmobile_toolkit.h"

#include <exception>
#include <stdexcept>
#include <thread>

#include "online/mobile_toolkit/desktop_mobile_toolkit.h"
#include "platform/log/log.h"

namespace kx {
namespace {

struct BridgeState {
  std::mutex mutex;
  CrvmobileToolkit::PluginFactory factory;
  std::unique_ptr<CrvmobileToolkit> bridge;
};

BridgeState& State() {
  static BridgeState* state = new BridgeState();  // never destroyed: background threads may outlive main
  return *state;
}

}  // namespace

CrvmobileToolkit& CrvmobileToolkit::instance() {
  BridgeState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.bridge) {
    // The factory runs with the mutex held, so it must not call back into instance(),
    // SetPluginFactory or ResetInstance.
    std::shared_ptr<IMobileToolkitPlugin> plugin =
        state.factory ? state.factory() : std::make_shared<DesktopMobileToolkit>();
    state.bridge = std::make_unique<CrvmobileToolkit>(std::move(plugin));
  }
  return *state.bridge;
}

void CrvmobileToolkit::SetPluginFactory(PluginFactory factory) {
  BridgeState& state = State();
  std::lock_guard lock(state.mutex);
  state.factory = std::move(factory);
  state.bridge.reset();
}

void CrvmobileToolkit::ResetInstance() {
  BridgeState& state = State();
  std::lock_guard lock(state.mutex);
  state.bridge.reset();
}

CrvmobileToolkit::CrvmobileToolkit(std::shared_ptr<IMobileToolkitPlugin> plugin) : plugin_(std::move(plugin)) {
  // Reached when a factory returns null: instance() then stores no bridge.
  if (!plugin_) throw std::invalid_argument("CrvmobileToolkit needs a plug-in");
}

Routine CrvmobileToolkit::PrepareNetworkCountryAndTime() {
  // Copies: the routine must not depend on the bridge once it waits.
  std::shared_ptr<ReadyFlag> ready = ready_;
  // Cleared before the thread starts; clearing later could wipe out the signal of a plug-in that
  // finished at once.
  ready->Set(false);
  // Detached: a plug-in that never finishes must not hold up the app's exit.
  std::thread([plugin = plugin_, ready] {
    // An exception that left the thread's function would end the process through std::terminate.
    try {
      plugin->InitNetworkCountryAndTime();
    } catch (const std::exception& e) {
      log::Error(std::string("[CrvmobileToolkit] PrepareNetworkCountryAndTime - ") + e.what());
    } catch (...) {
      log::Error("[CrvmobileToolkit] PrepareNetworkCountryAndTime - unknown failure");
    }
    // Set after a failure too, so ready means the attempt has ended, not that it succeeded.
    ready->Set(true);
  }).detach();

  for (int step = 0; step < kPrepareWaitSteps && !ready->Get(); ++step)
    co_await WaitRealSeconds(kPrepareStepSeconds);
}

bool CrvmobileToolkit::IsNetworkCountryAndTimeReady() const { return ready_->Get(); }

}  // namespace kx
