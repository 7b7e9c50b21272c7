// The root of the online subsystem, one component of the start scene. When
// it is created it initialises and configures the online-services SDK and,
// when that succeeds, makes the one HTTP engine and the online services,
// which it publishes as process-wide references. It hands the app's pause
// and resume to the SDK and ends the SDK when it is destroyed.
//
// The services are made by the service hooks (SetServiceHooks), called with
// the engine once the SDK is configured and the HTTP engine exists; they
// fill the static members below in their order (Carousel,
// CustomizableItemDatabase, DancerProfile, News, Session, SongDatabase,
// Tracking, Ugc). After a failed configuration every service stays null:
// reach them through UseService, which treats an absent service as an
// online failure (a promise rejected without an error value).
//
// Frame thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "online/engine/crvservices_config.h"
#include "online/http/http_settings.h"
#include "online/http/i_http_engine.h"
#include "online/sdk/crvservices.h"
#include "platform/build_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/promise.h"
#include "platform/engine/weak_ref.h"

namespace kx {

class CarouselService;
class CustomizableItemDatabaseService;
class DancerProfileService;
class NewsService;
class SessionService;
class SongDatabaseService;
class TrackingService;
class UgcService;

struct OnlineEngineSettings {
  std::string applicationId = build::KX_CRV_APPLICATION_ID;
  std::string spaceId = build::KX_CRV_SPACE_ID;
  std::string skuId = build::KX_CRV_SKU_ID;
  std::string riloEnvironment = build::KX_RILO_ENVIRONMENT;
  std::string gameVersion;  // empty: the app's version
  HttpEngineSettings http;  // of the client engine
};

class OnlineEngine : public Component {
 public:
  static constexpr std::chrono::seconds TimeoutDisconnection = kTimeoutDisconnection;

  struct ServiceHooks {
    // Makes the services, each given engine.httpEngine (the news and session
    // services also engine.crvConfig's ids and environment).
    std::function<void(OnlineEngine& engine)> create;
    // At tear-down, before the SDK ends: the session service releases its
    // SDK facade.
    std::function<void(OnlineEngine& engine)> destroy;
  };
  static void SetServiceHooks(ServiceHooks hooks);

  explicit OnlineEngine(OnlineEngineSettings settings = {});

  // The engine of the start scene; null before it is created and after it
  // is destroyed.
  static OnlineEngine* Instance() { return _instance.Get(); }

  static inline std::shared_ptr<CarouselService> Carousel;
  static inline std::shared_ptr<CustomizableItemDatabaseService> CustomizableItemDatabase;
  static inline std::shared_ptr<DancerProfileService> DancerProfile;
  static inline std::shared_ptr<NewsService> News;
  static inline std::shared_ptr<SessionService> Session;
  static inline std::shared_ptr<SongDatabaseService> SongDatabase;
  static inline std::shared_ptr<TrackingService> Tracking;
  static inline std::shared_ptr<UgcService> Ugc;

  std::shared_ptr<IHttpEngine> httpEngine;  // null unless configured
  CrvservicesConfig crvConfig;

  // The configure result of the last start-up; no value before one.
  static std::optional<crvservices::ConfigureResult> LastConfigureResult() { return _configureResult; }
  static bool IsConfigured() { return _configureResult == crvservices::ConfigureResult::Success; }

  // Watches an SDK asynchronous result once per frame from a routine on the
  // GlobalRoutineHost and calls exactly one of the callbacks when it is no
  // longer processing (at once when it already is not). A result that
  // cannot be read counts as failed.
  static void ExecuteCrvservicesRequest(std::shared_ptr<crvservices::AsyncResultBase> asyncResult,
                                        std::function<void()> onSuccess, std::function<void()> onFail);

  // call(*service) when the service exists. Otherwise a warning naming the
  // service and why it is missing, and: a promise rejected without an error
  // value when call returns a promise, nothing when it returns nothing, a
  // default value else.
  template <class S, class F>
  static auto UseService(const std::shared_ptr<S>& service, std::string_view serviceName, F&& call) {
    using R = std::invoke_result_t<F, S&>;
    if constexpr (std::is_void_v<R>) {
      if (service) {
        call(*service);
        return;
      }
      LogServiceAbsent(serviceName);
    } else {
      if (service) return call(*service);
      LogServiceAbsent(serviceName);
      if constexpr (IsPromiseType<R>::value) {
        return R::Rejected();
      } else {
        return R{};
      }
    }
  }

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  template <class T>
  struct IsPromiseType : std::false_type {};
  template <class T>
  struct IsPromiseType<Promise<T>> : std::true_type {};

  static void LogServiceAbsent(std::string_view serviceName);
  void ConfigureCrvservices();
  static void ClearServices();

  OnlineEngineSettings settings_;
  bool sdkInitialized_ = false;

  static inline WeakRef<OnlineEngine> _instance;
  static inline std::optional<crvservices::ConfigureResult> _configureResult;
};

}  // namespace kx
