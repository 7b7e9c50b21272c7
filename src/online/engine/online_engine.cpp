/*
 * Ties the online-services SDK to the life of one component. Awake claims the process-wide
 * instance, then initialises and configures the SDK and, on success, makes the HTTP engine before
 * the create hook runs. OnDestroy unwinds this in reverse: destroy hook, services, HTTP engine,
 * SDK. The static configure result links the steps, since it decides whether the destroy hook runs
 * and explains why a service is absent. SDK results are polled by a coroutine, once per frame.
 */
#include "online/engine/online_engine.h"

#include <mutex>

#include "app/core/global_routine_host.h"
#include "online/http/http_engine_client.h"
#include "platform/engine/application.h"
#include "platform/log/log.h"

namespace kx {

namespace crv = crvservices;

namespace {

std::mutex& HooksLock() {
  static std::mutex lock;
  return lock;
}

OnlineEngine::ServiceHooks& HooksSlot() {
  static OnlineEngine::ServiceHooks hooks;
  return hooks;
}

// Returns a copy, so the lock is released before a hook runs. A hook may then call SetServiceHooks
// without locking the same mutex twice.
OnlineEngine::ServiceHooks Hooks() {
  std::lock_guard<std::mutex> lock(HooksLock());
  return HooksSlot();
}

// The parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first wait.
Routine WatchResult(std::shared_ptr<crv::AsyncResultBase> result, std::function<void()> onSuccess,
                    std::function<void()> onFail) {
  // Stays false when either SDK call throws, so that case ends in onFail. The callbacks run
  // outside the try block, so their own exceptions are not logged as SDK errors.
  bool succeeded = false;
  try {
    while (result->isProcessing()) co_await WaitFrame();
    succeeded = result->hasSucceeded();
  } catch (const crv::CrvservicesError& error) {
    log::Error(std::string("[OnlineEngine] ExecuteCrvservicesRequest - ") + error.what());
  }
  if (succeeded) {
    if (onSuccess) onSuccess();
  } else if (onFail) {
    onFail();
  }
}

}  // namespace

void OnlineEngine::SetServiceHooks(ServiceHooks hooks) {
  std::lock_guard<std::mutex> lock(HooksLock());
  HooksSlot() = std::move(hooks);
}

OnlineEngine::OnlineEngine(OnlineEngineSettings settings) : settings_(std::move(settings)) {}

void OnlineEngine::Awake() {
  // A second engine stops here unconfigured. The same comparison in OnApplicationPause and
  // OnDestroy keeps it from suspending or ending the SDK the first one uses.
  if (_instance && _instance.Get() != this) {
    log::Error("[OnlineEngine] Awake - a second online engine was created; the first one stays in use");
    return;
  }
  _instance = this;
  ConfigureCrvservices();
}

void OnlineEngine::ConfigureCrvservices() {
  // Drops what an earlier start left, so that a failure below cannot leave old services or an old
  // Success behind.
  ClearServices();
  _configureResult.reset();
  try {
    crv::initializeSdk();
    sdkInitialized_ = true;
  } catch (const crv::CrvservicesError& error) {
    // Configuring still runs and reports the SDK's view of it.
    log::Error(std::string("[OnlineEngine] Awake - CrvServices SDK initialisation failed: ") + error.what());
  }

  CrvservicesConfigInputs inputs;
  inputs.applicationId = settings_.applicationId;
  inputs.spaceId = settings_.spaceId;
  inputs.skuId = settings_.skuId;
  inputs.gameVersion = settings_.gameVersion.empty() ? Application::Current().version : settings_.gameVersion;
  inputs.riloEnvironment = settings_.riloEnvironment;
  crvConfig = BuildCrvservicesConfig(inputs);

  crv::ConfigureResult result;
  try {
    result = crv::configureSdk(crvConfig.GameConfig, crvConfig.SystemConfig);
  } catch (const crv::CrvservicesError& error) {
    log::Error(std::string("[OnlineEngine] Awake - CrvServices SDK configuration raised: ") + error.what());
    // An exception brings no result value, so this one is recorded and the ordinary failure path
    // below handles both cases.
    result = crv::ConfigureResult::FirstPartyModulesNotLoaded;
  }
  // Stored before the create hook runs, so IsConfigured already answers true inside it.
  _configureResult = result;
  if (result != crv::ConfigureResult::Success) {
    log::Error("[OnlineEngine] Awake - Failed to configure CrvServices SDK: " + crv::ConfigureResultName(result));
    return;
  }

  httpEngine = std::make_shared<HttpEngine_Client>(settings_.http);
  if (auto create = Hooks().create) create(*this);
  log::Info("[OnlineEngine] Awake - CrvServices SDK configured successfully");
}

void OnlineEngine::OnApplicationPause(bool paused) {
  if (_instance.Get() != this) return;
  try {
    crv::PlatformHelper::changeState(paused ? crv::PlatformState::Suspended : crv::PlatformState::Foreground);
  } catch (const crv::CrvservicesError& error) {
    log::Error(std::string("[OnlineEngine] OnApplicationPause - ") + error.what());
  }
}

void OnlineEngine::OnDestroy() {
  if (_instance.Get() != this) return;
  // Mirrors the create hook, which runs only after a successful configuration. The services and
  // the HTTP engine still exist at this point.
  if (IsConfigured()) {
    if (auto destroy = Hooks().destroy) destroy(*this);
  }
  ClearServices();
  httpEngine.reset();
  // Tracked apart from IsConfigured: an SDK that initialised but failed to configure still has to
  // be ended.
  if (sdkInitialized_) {
    try {
      crv::uninitializeSdk();
    } catch (const crv::CrvservicesError& error) {
      log::Error(std::string("[OnlineEngine] OnDestroy - ") + error.what());
    }
    sdkInitialized_ = false;
  }
  _configureResult.reset();
  _instance.Reset();
}

void OnlineEngine::ClearServices() {
  Carousel.reset();
  CustomizableItemDatabase.reset();
  DancerProfile.reset();
  News.reset();
  Session.reset();
  SongDatabase.reset();
  Tracking.reset();
  Ugc.reset();
}

void OnlineEngine::ExecuteCrvservicesRequest(std::shared_ptr<crv::AsyncResultBase> asyncResult,
                                             std::function<void()> onSuccess, std::function<void()> onFail) {
  if (!asyncResult) {
    log::Error("[OnlineEngine] ExecuteCrvservicesRequest - no result to watch");
    if (onFail) onFail();
    return;
  }
  GlobalRoutineHost* host = GlobalRoutineHost::Instance();
  if (!host) {
    log::Error("[OnlineEngine] ExecuteCrvservicesRequest - no routine host; the result is not watched");
    return;
  }
  host->StartRoutine(WatchResult(std::move(asyncResult), std::move(onSuccess), std::move(onFail)));
}

void OnlineEngine::LogServiceAbsent(std::string_view serviceName) {
  std::string why = _configureResult
                        ? "the CrvServices SDK configuration failed: " + crv::ConfigureResultName(*_configureResult)
                        : std::string("the online engine has not configured the CrvServices SDK");
  // Success is a stored result too, so the choice above will have worded it as a failure; this
  // replaces that text. An optional without a value does not equal Success.
  if (_configureResult == crv::ConfigureResult::Success) why = "the service was not created";
  log::Warning("[OnlineEngine] " + std::string(serviceName) + " - not available (" + why + ")");
}

}  // namespace kx
