/*
 * Plays the online-services SDK in memory. Objects handed to the caller live in one handle table
 * as facades, their children, credentials or asynchronous results. A caller initialises and
 * configures, creates a user, opens a session on a facade with that user's credentials, then reads
 * parameters and pushes events through the facade's children. Creating a user or a session only
 * queues an effect on a result entry; polling that result once its frame has come applies the
 * effect. One mutex guards the state of an instance, while pending errors are kept per thread.
 */
#include "online/sdk/local_crvservices.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>

#include "online/sdk/guid.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace kx::crvservices {

namespace {

constexpr char kLog[] = "[LocalCrvservices] ";

// Per thread, so that an error reaches the thread whose call failed and not another one. It is
// shared by all instances used on that thread, and a later failure overwrites one that was not
// taken.
thread_local std::optional<std::string> tPendingError;

// The lock and the text are function-local statics, built on first use, so they also work when
// called during static initialisation.
std::mutex& DefaultUrlLock() {
  static std::mutex lock;
  return lock;
}

// Gives a reference to shared text; hold DefaultUrlLock for as long as it is used.
std::string& DefaultUrlSlot() {
  static std::string url;
  return url;
}

// "prod" and "test-2" pass; "Prod" and an empty name do not.
bool IsEnvironmentName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Tests only that a certificate can be parsed from the text; its dates and issuer are not looked
// at. X509_free accepts null, so the failed case needs no branch of its own.
bool IsPemCertificate(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return false;
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  bool ok = cert != nullptr;
  X509_free(cert);
  BIO_free(bio);
  return ok;
}

}  // namespace

// The second initialiser reads settings_, not the parameter, which has been moved from by then.
// This relies on settings_ being declared before configEnvironment_ in the class.
LocalCrvservices::LocalCrvservices(LocalCrvservicesSettings settings)
    : settings_(std::move(settings)), configEnvironment_(settings_.configEnvironment) {}

void LocalCrvservices::SetDefaultServerUrl(std::string url) {
  std::lock_guard<std::mutex> lock(DefaultUrlLock());
  DefaultUrlSlot() = std::move(url);
}

std::string LocalCrvservices::DefaultServerUrl() {
  // This lock may be taken while mutex_ is held, as happens when a session opens. Keep that order:
  // code holding this lock must not call into an instance.
  std::lock_guard<std::mutex> lock(DefaultUrlLock());
  return DefaultUrlSlot().empty() ? std::string(build::KX_SERVICE_URL) : DefaultUrlSlot();
}

// --- switches and observations ------------------------------------------------

void LocalCrvservices::FailNext(LocalCall call, LocalFailure failure, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Zero cancels the switch for this call. Any other count replaces the earlier switch with its
  // failure and remaining count; counts are not added up.
  if (times == 0) {
    failures_.erase(call);
    return;
  }
  failures_[call] = Switch{std::move(failure), times};
}

void LocalCrvservices::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

void LocalCrvservices::InvalidateSession() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [handle, entry] : entries_) {
    // Marks the sessions that facades hold now. A session whose result has not yet taken effect is
    // not touched: opening it replaces the whole Session and with it this flag.
    if (auto* facade = std::get_if<FacadeEntry>(&entry)) facade->session.invalidated = true;
  }
}

void LocalCrvservices::SetConfigEnvironment(std::vector<ParameterItem> items) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Read when a session's effect runs, so results still processing pick up the new items too. An
  // empty list counts as a value and yields an empty group, not the default "server-url".
  configEnvironment_ = std::move(items);
}

std::vector<CustomEvent> LocalCrvservices::Outbox() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so the caller can walk it without the lock while further events arrive.
  return {outbox_.begin(), outbox_.end()};
}

void LocalCrvservices::ClearOutbox() {
  std::lock_guard<std::mutex> lock(mutex_);
  outbox_.clear();
}

std::vector<PlatformState> LocalCrvservices::StateChanges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stateChanges_;
}

std::vector<LocalCrvservices::SessionRequest> LocalCrvservices::SessionRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessionRequests_;
}

std::vector<std::string> LocalCrvservices::CreatedUsers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return users_;
}

std::optional<GameConfig> LocalCrvservices::ConfiguredGame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return gameConfig_;
}

std::optional<SystemConfig> LocalCrvservices::ConfiguredSystem() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return systemConfig_;
}

bool LocalCrvservices::IsInitialized() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return initialized_;
}

bool LocalCrvservices::IsConfigured() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configured_;
}

int LocalCrvservices::InitializeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return initializeCount_;
}

int LocalCrvservices::UninitializeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uninitializeCount_;
}

size_t LocalCrvservices::LiveHandleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts every kind of entry: facades, the children created so far, credentials and asynchronous
  // results.
  return entries_.size();
}

// --- helpers (called under the lock) -------------------------------------------

int64_t LocalCrvservices::FrameNow() const {
  // The callback runs with mutex_ held, and the mutex is not recursive, so it must not call back
  // into this object. The same goes for the clock below.
  if (settings_.frameCount) return settings_.frameCount();
  Engine* engine = Engine::Current();
  return engine ? engine->clock().frameCount : 0;
}

double LocalCrvservices::ClockNow() const {
  if (settings_.clock) return settings_.clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

NativeHandle LocalCrvservices::Add(Entry entry) {
  // Handles count up from 1 and are not reused, so 0 can stand for "no object" and a released
  // handle cannot come to mean a newer one.
  NativeHandle handle = nextHandle_++;
  entries_.emplace(handle, std::move(entry));
  return handle;
}

void LocalCrvservices::Fail(std::string text) { tPendingError = std::move(text); }

// Looks up an entry and checks its type; a missing handle and one of another type leave the same
// pending error. The pointer is good only under the lock and until that entry is erased. Adding
// entries does not move it, because std::map keeps its nodes in place.
template <class T>
T* LocalCrvservices::Find(NativeHandle handle, const char* call) {
  auto it = entries_.find(handle);
  T* found = it == entries_.end() ? nullptr : std::get_if<T>(&it->second);
  if (!found) Fail(std::string(call) + ": unknown or released handle " + std::to_string(handle));
  return found;
}

// Goes from a child handle to the facade that owns it, where the session lives. Children carry no
// state of their own, so a wrong kind has to be caught here by its tag.
LocalCrvservices::FacadeEntry* LocalCrvservices::FacadeOfChild(NativeHandle handle, ChildKind kind,
                                                               const char* call) {
  ChildEntry* child = Find<ChildEntry>(handle, call);
  if (!child) return nullptr;
  if (child->kind != kind) {
    Fail(std::string(call) + ": handle " + std::to_string(handle) + " is another kind of object");
    return nullptr;
  }
  return Find<FacadeEntry>(child->facade, call);
}

// Creates a child on first request and gives the same handle afterwards, so repeated getters do
// not grow the table. The facade pointer is still valid after Add since map insertion leaves other
// entries where they are.
NativeHandle LocalCrvservices::Child(NativeHandle facadeHandle, ChildKind kind, const char* call) {
  FacadeEntry* facade = Find<FacadeEntry>(facadeHandle, call);
  if (!facade) return 0;
  auto it = facade->children.find(kind);
  if (it != facade->children.end()) return it->second;
  NativeHandle child = Add(ChildEntry{kind, facadeHandle});
  facade->children.emplace(kind, child);
  return child;
}

std::optional<LocalFailure> LocalCrvservices::TakeFailure(LocalCall call) {
  auto it = failures_.find(call);
  if (it == failures_.end()) return std::nullopt;
  // Copied before the switch can be erased. With times = 2 the first call leaves 1 remaining and
  // the second reaches 0 and removes the switch; a negative count is never decremented and stays.
  LocalFailure failure = it->second.failure;
  if (it->second.remaining > 0 && --it->second.remaining == 0) failures_.erase(it);
  return failure;
}

// Finishes a result lazily: nothing happens at the ready frame itself, only at the first query
// from then on. A result made at frame 10 with completionFrames 1 is processing at frame 10 and
// finishes when queried at 11 or later. If it is released before such a query, its effect never
// runs.
LocalCrvservices::AsyncEntry* LocalCrvservices::Async(NativeHandle handle, const char* call) {
  AsyncEntry* entry = Find<AsyncEntry>(handle, call);
  if (entry && !entry->finished && FrameNow() >= entry->readyFrame) {
    entry->finished = true;
    if (entry->effect) {
      // Moved out and cleared first, so the effect runs once and its closure stays alive while it
      // runs, whatever it does to the table.
      auto effect = std::move(entry->effect);
      entry->effect = nullptr;
      effect(*this);
      // The effect may have added entries; look the result up again.
      entry = Find<AsyncEntry>(handle, call);
    }
  }
  return entry;
}

bool LocalCrvservices::SessionValid(const Session& session) const {
  // The end of the lifetime is exclusive: with 60 seconds and a session opened at 100, it is valid
  // at 159.9 and no longer at 160.
  return session.open && !session.invalidated && ClockNow() - session.openedAt < settings_.sessionLifetimeSeconds;
}

// --- INativeCrvservices ----------------------------------------------------------

std::optional<std::string> LocalCrvservices::TakePendingError() {
  // Needs no mutex because the slot belongs to the calling thread. The swap empties it, so each
  // error is handed over once; call it on the thread that made the failing call.
  std::optional<std::string> error;
  error.swap(tPendingError);
  return error;
}

void LocalCrvservices::Release(NativeHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(handle);
  if (it == entries_.end()) return;
  // A facade takes its children with it, the session info included. They go first because the list
  // being walked is stored inside the facade's own entry. An unknown handle, such as one released
  // twice, is ignored without an error.
  if (auto* facade = std::get_if<FacadeEntry>(&it->second)) {
    for (const auto& [kind, child] : facade->children) entries_.erase(child);
  }
  entries_.erase(handle);
}

void LocalCrvservices::InitializeSdk() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A requested failure leaves the initialised flag and the count as they were.
  if (auto failure = TakeFailure(LocalCall::InitializeSdk)) {
    Fail("initializeSdk: " + std::to_string(failure->errorCode) + " " + failure->description);
    return;
  }
  initialized_ = true;
  ++initializeCount_;
}

int32_t LocalCrvservices::InjectActivity() {
  // There is no activity off the phone; the bridge answers as it does when
  // it took one.
  return 0;
}

ConfigureResult LocalCrvservices::ConfigureSdk(const GameConfig& gameConfig, const SystemConfig& systemConfig) {
  std::lock_guard<std::mutex> lock(mutex_);
  ConfigureResult result = ConfigureResult::Success;
  // The checks form a chain and the first that fails decides the result, so an uninitialised SDK
  // is reported even when the application id is bad too. A requested failure takes the place of
  // the whole chain.
  if (auto failure = TakeFailure(LocalCall::ConfigureSdk)) {
    result = failure->configureResult;
  } else if (!initialized_) {
    result = ConfigureResult::FirstPartyModulesNotLoaded;
  } else if (!IsGuidText(gameConfig.applicationId)) {
    result = ConfigureResult::ApplicationIdNotValid;
  } else if (gameConfig.applicationBuildId.empty()) {
    result = ConfigureResult::ApplicationBuildIdNotValid;
  } else if (!IsEnvironmentName(settings_.environment)) {
    result = ConfigureResult::EnvironmentNotValid;
  } else if (gameConfig.eventConfig.gameSku.empty()) {
    result = ConfigureResult::CorvanaGameSkuIsEmpty;
  } else {
    for (const std::string& pem : systemConfig.httpConfig.trustedServerCertificates) {
      if (!IsPemCertificate(pem)) {
        result = ConfigureResult::TrustedServerCertificateIllformed;
        break;
      }
    }
  }
  // State changes only on success: a later failed call leaves an earlier configuration in force.
  if (result == ConfigureResult::Success) {
    configured_ = true;
    gameConfig_ = gameConfig;
    systemConfig_ = systemConfig;
  }
  return result;
}

void LocalCrvservices::UninitializeSdk() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the flags are reset. Handles, users, sessions and the last stored configurations remain,
  // so they can still be inspected afterwards.
  initialized_ = false;
  configured_ = false;
  ++uninitializeCount_;
}

void LocalCrvservices::ChangePlatformState(PlatformState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto failure = TakeFailure(LocalCall::ChangePlatformState)) {
    Fail("changeState: " + std::to_string(failure->errorCode) + " " + failure->description);
    return;
  }
  // Reached only when no failure was requested, so the recorded list holds just the accepted
  // changes, repeated states included.
  stateChanges_.push_back(state);
}

NativeHandle LocalCrvservices::FacadeCreate() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The new facade starts with a closed session and no children, and needs neither initialisation
  // nor configuration.
  return Add(FacadeEntry{});
}

NativeHandle LocalCrvservices::FacadeGetAuthenticationClient(NativeHandle facade) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The handle is borrowed from the facade and goes away when the facade is released.
  return Child(facade, ChildKind::AuthenticationClient, "getAuthenticationClient");
}

NativeHandle LocalCrvservices::FacadeGetMobileUsersStorageClient(NativeHandle facade) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Child(facade, ChildKind::MobileUsersStorageClient, "getMobileUsersStorageClient");
}

NativeHandle LocalCrvservices::FacadeGetParametersClient(NativeHandle facade) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Child(facade, ChildKind::ParametersClient, "getParametersClient");
}

NativeHandle LocalCrvservices::FacadeGetEventClient(NativeHandle facade) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Child(facade, ChildKind::EventClient, "getEventClient");
}

NativeHandle LocalCrvservices::FacadeCreateSession(NativeHandle facadeHandle, NativeHandle credentialsHandle,
                                                   const std::vector<std::string>& applicationGroups,
                                                   const std::vector<std::string>& spaceGroups,
                                                   const EventParameters&, const std::string& connectionMetadata,
                                                   const PopulationData& populationData) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Find<FacadeEntry>(facadeHandle, "createSession")) return 0;
  CredentialsEntry* credentials = Find<CredentialsEntry>(credentialsHandle, "createSession");
  if (!credentials) return 0;
  // Copied, so the caller may release the credentials as soon as this call returns.
  std::string userId = credentials->mobileUserId;
  // Recorded before the outcome is decided, so requests that go on to fail are listed as well;
  // those with a bad facade or credentials handle are not.
  sessionRequests_.push_back(
      SessionRequest{userId, applicationGroups, spaceGroups, connectionMetadata, populationData});

  AsyncEntry result;
  // A negative completionFrames counts as 0, which makes the result finish at its first query.
  result.readyFrame = FrameNow() + std::max(settings_.completionFrames, 0);
  // The outcome is fixed now, yet callers see it only once the result has finished. Switching the
  // configuration off while it is processing does not change it.
  if (auto failure = TakeFailure(LocalCall::CreateSession)) {
    result.error.code = failure->errorCode;
    result.description = failure->description;
  } else if (!configured_) {
    result.error.code = kErrorNotConfigured;
    result.description = "the SDK is not configured";
  } else if (!knownUsers_.count(userId)) {
    result.error.code = kErrorUnknownUser;
    result.description = "no mobile user " + userId;
  } else {
    result.succeeded = true;
    result.description = "session created";
    std::vector<std::string> groups = spaceGroups;
    // Captures the facade's handle and not a pointer, since the facade may be released before the
    // effect runs. The effect already runs under mutex_, so it must use the members directly and
    // not the public methods, which would lock again.
    result.effect = [facadeHandle, userId, groups](LocalCrvservices& self) {
      auto it = self.entries_.find(facadeHandle);
      FacadeEntry* facade = it == self.entries_.end() ? nullptr : std::get_if<FacadeEntry>(&it->second);
      if (!facade) return;  // released while the session was being opened
      Session session;
      session.open = true;
      // The lifetime starts when the result is first seen finished, not when the session was
      // requested.
      session.openedAt = self.ClockNow();
      session.ticket = RandomHex(32);
      session.sessionId = Guid::NewRandom().ToString();
      // The profile id is made at the user's first session and reused later, while the ticket and
      // session id above are new for each session.
      auto profile = self.profiles_.find(userId);
      if (profile == self.profiles_.end()) {
        profile = self.profiles_.emplace(userId, Guid::NewRandom().ToString()).first;
      }
      session.profileId = profile->second;
      // User id "5f0c2b7e-8a41-4c3d-9e26-1b7d4a90c3f2" gives "Guest-5f0c2b".
      session.nameOnPlatform = "Guest-" + userId.substr(0, 6);
      for (const std::string& group : groups) {
        // This is the one group that gets items; other requested groups exist but are empty.
        if (group == "config-environment") {
          session.spaceGroups[group] = self.configEnvironment_
                                           ? *self.configEnvironment_
                                           : std::vector<ParameterItem>{{"server-url", DefaultServerUrl()}};
        } else {
          session.spaceGroups[group] = {};
        }
      }
      // Replaces the whole session, so a facade holds one at a time, and an earlier invalidation
      // or ticket does not carry over.
      facade->session = std::move(session);
      log::Info(std::string(kLog) + "createSession - session opened for profile " + facade->session.profileId +
                " (" + facade->session.nameOnPlatform + ")");
    };
  }
  // Failures are logged at the request; success is logged by the effect, once the session is
  // really open.
  if (!result.succeeded) {
    log::Info(std::string(kLog) + "createSession - fails with " + std::to_string(result.error.code) + ": " +
              result.description);
  }
  return Add(std::move(result));
}

NativeHandle LocalCrvservices::AuthenticationClientGetSessionInfo(NativeHandle client) {
  std::lock_guard<std::mutex> lock(mutex_);
  ChildEntry* child = Find<ChildEntry>(client, "getSessionInfo");
  if (!child) return 0;
  if (child->kind != ChildKind::AuthenticationClient) {
    Fail("getSessionInfo: handle " + std::to_string(client) + " is another kind of object");
    return 0;
  }
  // The session info is registered with the facade and not with the authentication client, so it
  // is found again through any later call and released together with the facade.
  return Child(child->facade, ChildKind::SessionInfo, "getSessionInfo");
}

bool LocalCrvservices::SessionInfoHasValidSession(NativeHandle info) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Reads the facade's current session on each call, so one info handle follows later sessions and
  // their expiry. A bad handle gives false and leaves an error pending.
  FacadeEntry* facade = FacadeOfChild(info, ChildKind::SessionInfo, "hasValidSession");
  return facade && SessionValid(facade->session);
}

std::string LocalCrvservices::SessionInfoGetTicket(NativeHandle info) {
  std::lock_guard<std::mutex> lock(mutex_);
  FacadeEntry* facade = FacadeOfChild(info, ChildKind::SessionInfo, "getTicket");
  // Validity is not checked: the text is empty until a session opens and stays readable after
  // expiry. The three getters below work the same way.
  return facade ? facade->session.ticket : std::string();
}

std::string LocalCrvservices::SessionInfoGetSessionId(NativeHandle info) {
  std::lock_guard<std::mutex> lock(mutex_);
  FacadeEntry* facade = FacadeOfChild(info, ChildKind::SessionInfo, "getSessionId");
  return facade ? facade->session.sessionId : std::string();
}

std::string LocalCrvservices::SessionInfoGetProfileId(NativeHandle info) {
  std::lock_guard<std::mutex> lock(mutex_);
  FacadeEntry* facade = FacadeOfChild(info, ChildKind::SessionInfo, "getProfileId");
  return facade ? facade->session.profileId : std::string();
}

std::string LocalCrvservices::SessionInfoGetNameOnPlatform(NativeHandle info) {
  std::lock_guard<std::mutex> lock(mutex_);
  FacadeEntry* facade = FacadeOfChild(info, ChildKind::SessionInfo, "getNameOnPlatform");
  return facade ? facade->session.nameOnPlatform : std::string();
}

NativeHandle LocalCrvservices::MobileUsersStorageClientCreateUser(NativeHandle client, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the client's kind and facade matter here; creating a user needs no open session.
  if (!FacadeOfChild(client, ChildKind::MobileUsersStorageClient, "createUser")) return 0;
  AsyncEntry result;
  result.readyFrame = FrameNow() + std::max(settings_.completionFrames, 0);
  if (auto failure = TakeFailure(LocalCall::CreateUser)) {
    result.error.code = failure->errorCode;
    result.description = failure->description;
    log::Info(std::string(kLog) + "createUser - fails with " + std::to_string(result.error.code) + ": " +
              result.description);
  } else if (!configured_) {
    result.error.code = kErrorNotConfigured;
    result.description = "the SDK is not configured";
  } else {
    result.succeeded = true;
    result.description = "user created";
    // The id is chosen now, but the user becomes known only through the effect. Until the result
    // has been seen finished, a session for this id would fail with kErrorUnknownUser.
    result.user = MobileUserInfo{Guid::NewRandom().ToString(), true};
    MobileUserInfo user = *result.user;
    result.effect = [user, name](LocalCrvservices& self) {
      self.users_.push_back(user.mobileUserId);
      self.knownUsers_.insert(user.mobileUserId);
      log::Info(std::string(kLog) + "createUser - guest user " + user.mobileUserId + " named \"" + name + "\"");
    };
  }
  return Add(std::move(result));
}

NativeHandle LocalCrvservices::PlayerCredentialsMobileCreate(const std::string& mobileUserId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The id is stored unchecked; an unknown user shows only when createSession uses these
  // credentials.
  return Add(CredentialsEntry{mobileUserId});
}

std::vector<ParameterItem> LocalCrvservices::ParametersClientGetParametersGroupSpace(NativeHandle client,
                                                                                     const std::string& group) {
  std::lock_guard<std::mutex> lock(mutex_);
  FacadeEntry* facade = FacadeOfChild(client, ChildKind::ParametersClient, "getParametersGroupSpace");
  if (!facade) return {};
  // Taken before the session check, so a requested failure is used up and reported even without a
  // valid session.
  if (auto failure = TakeFailure(LocalCall::GetParametersGroupSpace)) {
    Fail("getParametersGroupSpace: " + std::to_string(failure->errorCode) + " " + failure->description);
    return {};
  }
  // An invalid session and a group that was not requested both give an empty list with no pending
  // error, so a caller cannot tell them from an empty group.
  if (!SessionValid(facade->session)) return {};
  auto it = facade->session.spaceGroups.find(group);
  return it == facade->session.spaceGroups.end() ? std::vector<ParameterItem>{} : it->second;
}

void LocalCrvservices::EventClientPushEvent(NativeHandle client, const CustomEvent& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!FacadeOfChild(client, ChildKind::EventClient, "pushEvent")) return;
  std::string size = std::to_string(event.jsonText.size()) + " bytes";
  // Unlike the parameters call, a dropped event leaves no pending error; only the log shows it.
  if (auto failure = TakeFailure(LocalCall::PushEvent)) {
    log::Info(std::string(kLog) + "pushEvent - \"" + event.name + "\" (" + size + ") dropped: " +
              failure->description);
    return;
  }
  // Must come before the loop: with capacity 0 its condition would hold even for an empty outbox,
  // and pop_front on an empty deque is undefined.
  if (settings_.outboxCapacity == 0) return;
  while (outbox_.size() >= settings_.outboxCapacity) outbox_.pop_front();
  outbox_.push_back(event);
  log::Info(std::string(kLog) + "pushEvent - \"" + event.name + "\" (" + size + ")");
}

bool LocalCrvservices::AsyncResultIsProcessing(NativeHandle result) {
  std::lock_guard<std::mutex> lock(mutex_);
  // This query can itself finish the result and apply its effect. An unknown handle also gives
  // false, so the pending error is what tells it from a finished result.
  AsyncEntry* entry = Async(result, "isProcessing");
  return entry && !entry->finished;
}

bool LocalCrvservices::AsyncResultHasSucceeded(NativeHandle result) {
  std::lock_guard<std::mutex> lock(mutex_);
  AsyncEntry* entry = Async(result, "hasSucceeded");
  return entry && entry->finished && entry->succeeded;
}

ErrorDetails LocalCrvservices::AsyncResultGetError(NativeHandle result) {
  std::lock_guard<std::mutex> lock(mutex_);
  AsyncEntry* entry = Async(result, "getError");
  // While processing, the code is 0, the same as after success; check that the result has finished
  // before relying on it.
  return entry && entry->finished ? entry->error : ErrorDetails{};
}

std::string LocalCrvservices::AsyncResultGetDescription(NativeHandle result) {
  std::lock_guard<std::mutex> lock(mutex_);
  AsyncEntry* entry = Async(result, "getDescription");
  if (!entry) return {};
  // The stored text is held back until the result finishes, so the outcome does not show early.
  return entry->finished ? entry->description : std::string("processing");
}

MobileUserInfo LocalCrvservices::AsyncResultGetMobileUser(NativeHandle result) {
  std::lock_guard<std::mutex> lock(mutex_);
  AsyncEntry* entry = Async(result, "getResult");
  if (!entry) return {};
  // A user is handed out only by a finished, successful createUser result; otherwise an error is
  // left pending and the returned record is empty.
  if (!entry->finished || !entry->succeeded || !entry->user) {
    Fail("getResult: the result has no user (" + std::string(entry->finished ? "failed" : "still processing") + ")");
    return {};
  }
  return *entry->user;
}

}  // namespace kx::crvservices
