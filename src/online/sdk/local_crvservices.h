// The local stand-in of the online-services SDK's native library, used where
// the maker's library is not available (the desktop build, tests). It keeps
// everything in memory:
// - createUser makes a guest user with a random GUID;
// - createSession opens a session with a random ticket, session id and
//   profile id (one profile per user) and a name on the platform, and loads
//   the space parameter groups asked for; "config-environment" holds
//   "server-url" (the desktop default is the local service emulator, the
//   app's --service-url replaces it) unless the settings give other items;
// - a session stays valid for a lifetime, or until InvalidateSession;
// - custom events land in a bounded outbox (oldest dropped first) that tests
//   read; the log names each event and its size, never its payload, a
//   ticket or a session id;
// - platform state changes are recorded.
// Asynchronous results stay processing for a number of frames (1 by
// default) and take effect when first seen finished.
//
// Failure switches (FailNext) make a given call fail, so that every failure
// path of the app can be reached: asynchronous calls finish unsuccessfully
// with the given code and description, ConfigureSdk returns the given
// result, InitializeSdk, GetParametersGroupSpace and ChangePlatformState
// leave the error pending (the binding throws), PushEvent drops the event.
//
// ConfigureSdk checks what the configure results imply: the SDK initialised
// (else FirstPartyModulesNotLoaded), the application id a non-nil GUID, a
// build id, a valid SDK environment (lower-case letters, digits and "-"),
// a game SKU, and trusted certificates that read as PEM.
//
// Threading: every call takes one lock; usable from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "online/sdk/native_crvservices.h"
#include "platform/build_settings.h"

namespace kx::crvservices {

struct LocalCrvservicesSettings {
  // Frames an asynchronous result stays processing; 0 finishes at once.
  int completionFrames = 1;
  double sessionLifetimeSeconds = build::KX_CRV_SESSION_LIFETIME_SECONDS;
  // The SDK's own deployment environment, checked by ConfigureSdk.
  std::string environment = "prod";
  // Items of the "config-environment" group. No value: one item,
  // "server-url" = LocalCrvservices::DefaultServerUrl() at session time.
  std::optional<std::vector<ParameterItem>> configEnvironment;
  size_t outboxCapacity = 256;
  // The frame counter of asynchronous results. Null: the current engine's
  // (0 without an engine).
  std::function<int64_t()> frameCount;
  // Seconds on a monotonic clock, for session lifetimes. Null: steady clock.
  std::function<double()> clock;
};

enum class LocalCall : int32_t {
  InitializeSdk = 0,
  ConfigureSdk = 1,
  CreateUser = 2,
  CreateSession = 3,
  GetParametersGroupSpace = 4,
  PushEvent = 5,
  ChangePlatformState = 6,
};

struct LocalFailure {
  int32_t errorCode = 99;
  std::string description = "failure requested";
  ConfigureResult configureResult = ConfigureResult::EnvironmentNotValid;  // ConfigureSdk only
};

class LocalCrvservices : public INativeCrvservices {
 public:
  // Error codes of asynchronous results the stand-in fails by itself.
  static constexpr int32_t kErrorNotConfigured = 1;
  static constexpr int32_t kErrorUnknownUser = 2;
  static constexpr int32_t kErrorFacadeGone = 3;

  struct SessionRequest {
    std::string mobileUserId;
    std::vector<std::string> applicationGroups;
    std::vector<std::string> spaceGroups;
    std::string connectionMetadata;
    PopulationData populationData;
  };

  explicit LocalCrvservices(LocalCrvservicesSettings settings = {});

  // The "server-url" the stand-in hands out by default: the value set last
  // (the app's --service-url), else the build's KX_SERVICE_URL. Process-wide;
  // an empty text restores the build's value.
  static void SetDefaultServerUrl(std::string url);
  static std::string DefaultServerUrl();

  // --- switches ---
  // The next `times` calls of `call` fail (times < 0: every call until
  // ClearFailures).
  void FailNext(LocalCall call, LocalFailure failure = {}, int times = 1);
  void ClearFailures();
  // Every open session becomes invalid at once.
  void InvalidateSession();
  // Replaces the "config-environment" items of sessions opened from now on.
  void SetConfigEnvironment(std::vector<ParameterItem> items);

  // --- what the app did ---
  std::vector<CustomEvent> Outbox() const;
  void ClearOutbox();
  std::vector<PlatformState> StateChanges() const;
  std::vector<SessionRequest> SessionRequests() const;
  std::vector<std::string> CreatedUsers() const;
  std::optional<GameConfig> ConfiguredGame() const;
  std::optional<SystemConfig> ConfiguredSystem() const;
  bool IsInitialized() const;
  bool IsConfigured() const;
  int InitializeCount() const;
  int UninitializeCount() const;
  // Handles not yet released (owned and borrowed), for ownership checks.
  size_t LiveHandleCount() const;

  // --- INativeCrvservices ---
  std::optional<std::string> TakePendingError() override;
  void Release(NativeHandle handle) override;
  void InitializeSdk() override;
  int32_t InjectActivity() override;
  ConfigureResult ConfigureSdk(const GameConfig& gameConfig, const SystemConfig& systemConfig) override;
  void UninitializeSdk() override;
  void ChangePlatformState(PlatformState state) override;
  NativeHandle FacadeCreate() override;
  NativeHandle FacadeGetAuthenticationClient(NativeHandle facade) override;
  NativeHandle FacadeGetMobileUsersStorageClient(NativeHandle facade) override;
  NativeHandle FacadeGetParametersClient(NativeHandle facade) override;
  NativeHandle FacadeGetEventClient(NativeHandle facade) override;
  NativeHandle FacadeCreateSession(NativeHandle facade, NativeHandle credentials,
                                   const std::vector<std::string>& applicationGroups,
                                   const std::vector<std::string>& spaceGroups, const EventParameters& eventParameters,
                                   const std::string& connectionMetadata,
                                   const PopulationData& populationData) override;
  NativeHandle AuthenticationClientGetSessionInfo(NativeHandle client) override;
  bool SessionInfoHasValidSession(NativeHandle info) override;
  std::string SessionInfoGetTicket(NativeHandle info) override;
  std::string SessionInfoGetSessionId(NativeHandle info) override;
  std::string SessionInfoGetProfileId(NativeHandle info) override;
  std::string SessionInfoGetNameOnPlatform(NativeHandle info) override;
  NativeHandle MobileUsersStorageClientCreateUser(NativeHandle client, const std::string& name) override;
  NativeHandle PlayerCredentialsMobileCreate(const std::string& mobileUserId) override;
  std::vector<ParameterItem> ParametersClientGetParametersGroupSpace(NativeHandle client,
                                                                     const std::string& group) override;
  void EventClientPushEvent(NativeHandle client, const CustomEvent& event) override;
  bool AsyncResultIsProcessing(NativeHandle result) override;
  bool AsyncResultHasSucceeded(NativeHandle result) override;
  ErrorDetails AsyncResultGetError(NativeHandle result) override;
  std::string AsyncResultGetDescription(NativeHandle result) override;
  MobileUserInfo AsyncResultGetMobileUser(NativeHandle result) override;

 private:
  enum class ChildKind { AuthenticationClient, MobileUsersStorageClient, ParametersClient, EventClient, SessionInfo };

  struct Session {
    bool open = false;
    bool invalidated = false;
    double openedAt = 0;
    std::string ticket;
    std::string sessionId;
    std::string profileId;
    std::string nameOnPlatform;
    std::map<std::string, std::vector<ParameterItem>> spaceGroups;
  };
  struct FacadeEntry {
    std::map<ChildKind, NativeHandle> children;
    Session session;
  };
  struct ChildEntry {
    ChildKind kind;
    NativeHandle facade;
  };
  struct CredentialsEntry {
    std::string mobileUserId;
  };
  struct AsyncEntry {
    int64_t readyFrame = 0;
    bool finished = false;
    bool succeeded = false;
    ErrorDetails error;
    std::string description;
    std::optional<MobileUserInfo> user;
    // Applied when the result is first seen finished (under the lock).
    std::function<void(LocalCrvservices&)> effect;
  };
  using Entry = std::variant<FacadeEntry, ChildEntry, CredentialsEntry, AsyncEntry>;

  int64_t FrameNow() const;
  double ClockNow() const;
  NativeHandle Add(Entry entry);
  template <class T>
  T* Find(NativeHandle handle, const char* call);
  FacadeEntry* FacadeOfChild(NativeHandle handle, ChildKind kind, const char* call);
  NativeHandle Child(NativeHandle facade, ChildKind kind, const char* call);
  std::optional<LocalFailure> TakeFailure(LocalCall call);
  AsyncEntry* Async(NativeHandle handle, const char* call);
  bool SessionValid(const Session& session) const;
  void Fail(std::string text);

  const LocalCrvservicesSettings settings_;
  mutable std::mutex mutex_;
  NativeHandle nextHandle_ = 1;
  std::map<NativeHandle, Entry> entries_;
  struct Switch {
    LocalFailure failure;
    int remaining;  // < 0: until cleared
  };
  std::map<LocalCall, Switch> failures_;
  std::optional<std::vector<ParameterItem>> configEnvironment_;
  bool initialized_ = false;
  bool configured_ = false;
  int initializeCount_ = 0;
  int uninitializeCount_ = 0;
  std::optional<GameConfig> gameConfig_;
  std::optional<SystemConfig> systemConfig_;
  std::vector<std::string> users_;
  std::set<std::string> knownUsers_;
  std::map<std::string, std::string> profiles_;  // mobile user id -> profile id
  std::deque<CustomEvent> outbox_;
  std::vector<PlatformState> stateChanges_;
  std::vector<SessionRequest> sessionRequests_;
};

}  // namespace kx::crvservices
