/*
 * Wraps the native SDK's handles in C++ objects and turns the errors it leaves pending into
 * CrvservicesError. Methods on a binding object go through Call, which locks the object, refuses a
 * disposed one, runs the native function and then raises any pending error; the process-wide
 * functions do the last two steps themselves. A Facade hands out clients that borrow their handles
 * and hold a reference to it, while asynchronous results own theirs. The SDK is initialised and
 * configured before a Facade is made.
 */
#include "online/sdk/crvservices.h"

#include "platform/log/log.h"

namespace kx::crvservices {

// --- process-wide calls -----------------------------------------------------

void initializeSdk() {
  auto native = GetNativeCrvservices();
  native->InitializeSdk();
  // Checked between the two steps, so a failed initialisation throws before the activity is
  // injected.
  NativeObject::RaisePending(*native);
  log::Info("Injecting current Activity to CrvServices SDK...");
  int32_t result = native->InjectActivity();
  NativeObject::RaisePending(*native);
  // The number from InjectActivity is only logged; what stops the initialisation here is a pending
  // error.
  log::Info("CrvServices SDK init done: " + std::to_string(result));
}

ConfigureResult configureSdk(const GameConfig& gameConfig, const SystemConfig& systemConfig) {
  auto native = GetNativeCrvservices();
  // The result reaches the caller only when no error is pending. It is not examined here, so the
  // caller has to look at it.
  ConfigureResult result = native->ConfigureSdk(gameConfig, systemConfig);
  NativeObject::RaisePending(*native);
  return result;
}

// Does not dispose any binding objects; the app disposes its facade before calling this.
void uninitializeSdk() {
  auto native = GetNativeCrvservices();
  native->UninitializeSdk();
  NativeObject::RaisePending(*native);
}

void PlatformHelper::changeState(PlatformState state) {
  auto native = GetNativeCrvservices();
  native->ChangePlatformState(state);
  NativeObject::RaisePending(*native);
}

// --- NativeObject -----------------------------------------------------------

NativeObject::NativeObject(std::shared_ptr<INativeCrvservices> native, NativeHandle handle, bool owns,
                           std::shared_ptr<const void> parent)
    : native_(std::move(native)), handle_(handle), owns_(owns), parent_(std::move(parent)) {
  // Throwing from the constructor means the destructor never runs, so no release is attempted for
  // handle 0.
  if (handle_ == 0) {
    // Only reached when the native call that made the handle failed without
    // saying why.
    throw CrvservicesError("the online SDK handed out no object");
  }
}

NativeObject::~NativeObject() { Dispose(); }

void NativeObject::Dispose() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (disposed_) return;
  // Marked under the lock and before the release, so a second Dispose, such as the one from the
  // destructor, returns early and the handle is released once.
  disposed_ = true;
  if (owns_) {
    native_->Release(handle_);
    // A release cannot fail in a way the app could act on; drop what it left.
    (void)native_->TakePendingError();
  }
  handle_ = 0;
  // Dropping the last reference can destroy the parent and run its Dispose. That takes the
  // parent's mutex, not this one, so it does not deadlock. The parent goes last because it is what
  // keeps a borrowed handle's owner alive.
  parent_.reset();
}

bool NativeObject::IsDisposed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return disposed_;
}

void NativeObject::CheckUsable() const {
  // Reads the flag without locking because Call already holds mutex_. Using IsDisposed() here
  // would lock the same non-recursive mutex twice.
  if (disposed_) throw CrvservicesError("the online SDK object was disposed");
}

void NativeObject::RaisePending(INativeCrvservices& native) {
  // Run straight after a native call, so that a failure surfaces at the call that caused it.
  if (auto error = native.TakePendingError()) throw CrvservicesError(*error);
}

// --- asynchronous results ---------------------------------------------------

AsyncResultBase::AsyncResultBase(std::shared_ptr<INativeCrvservices> native, NativeHandle handle)
    : SharedNativeObject(std::move(native), handle, true) {}

// Asks the native side each time and caches nothing, which is what lets a caller poll it once per
// frame.
bool AsyncResultBase::isProcessing() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.AsyncResultIsProcessing(h); });
}

bool AsyncResultBase::hasSucceeded() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.AsyncResultHasSucceeded(h); });
}

ErrorDetails AsyncResultBase::getError() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.AsyncResultGetError(h); });
}

std::string AsyncResultBase::getDescription() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.AsyncResultGetDescription(h); });
}

MobileUserInfo AsyncResultMobileUser::getResult() const {
  // There is no check for success here: a refusal comes from the native side as a pending error,
  // which Call throws.
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.AsyncResultGetMobileUser(h); });
}

// --- session information and clients ---------------------------------------

bool SessionInfo::hasValidSession() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.SessionInfoHasValidSession(h); });
}

std::string SessionInfo::getTicket() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.SessionInfoGetTicket(h); });
}

std::string SessionInfo::getSessionId() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.SessionInfoGetSessionId(h); });
}

std::string SessionInfo::getProfileId() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.SessionInfoGetProfileId(h); });
}

std::string SessionInfo::getNameOnPlatform() const {
  return Call([](INativeCrvservices& n, NativeHandle h) { return n.SessionInfoGetNameOnPlatform(h); });
}

std::shared_ptr<SessionInfo> AuthenticationClient::getSessionInfo() const {
  NativeHandle info =
      Call([](INativeCrvservices& n, NativeHandle h) { return n.AuthenticationClientGetSessionInfo(h); });
  // The references form a chain: the SessionInfo holds this client, and the client holds its
  // Facade. The app can therefore drop its own pointers to both and keep reading the session.
  return std::make_shared<SessionInfo>(native(), info, KeepAlive());
}

std::shared_ptr<AsyncResultMobileUser> MobileUsersStorageClient::createUser(const std::string& name) const {
  NativeHandle result = Call(
      [&](INativeCrvservices& n, NativeHandle h) { return n.MobileUsersStorageClientCreateUser(h, name); });
  // No parent is passed: the result owns its handle and releases it in its own Dispose.
  return std::make_shared<AsyncResultMobileUser>(native(), result);
}

std::vector<ParameterItem> ParametersClient::getParametersGroupSpace(const std::string& group) const {
  return Call([&](INativeCrvservices& n, NativeHandle h) { return n.ParametersClientGetParametersGroupSpace(h, group); });
}

void EventClient::pushEvent(const CustomEvent& event) const {
  // The lambda returns nothing, which selects the void branch in Call; a pending error is still
  // raised. Capturing by reference works because Call runs the lambda before it returns.
  Call([&](INativeCrvservices& n, NativeHandle h) { n.EventClientPushEvent(h, event); });
}

// --- objects the app makes --------------------------------------------------

namespace {

NativeHandle MakeCredentials(INativeCrvservices& native, const std::string& mobileUserId) {
  NativeHandle handle = native.PlayerCredentialsMobileCreate(mobileUserId);
  // Raised before the handle reaches the NativeObject constructor, so the native side's own
  // message is thrown instead of the general one for a zero handle.
  NativeObject::RaisePending(native);
  return handle;
}

NativeHandle MakeFacade(INativeCrvservices& native) {
  NativeHandle handle = native.FacadeCreate();
  NativeObject::RaisePending(native);
  return handle;
}

}  // namespace

// The native instance is fetched once and passed on, so the one that makes the handle is also the
// one that releases it.
PlayerCredentialsMobile::PlayerCredentialsMobile(const std::string& mobileUserId)
    : PlayerCredentialsMobile(GetNativeCrvservices(), mobileUserId) {}

PlayerCredentialsMobile::PlayerCredentialsMobile(std::shared_ptr<INativeCrvservices> native,
                                                 const std::string& mobileUserId)
    : SharedNativeObject(native, MakeCredentials(*native, mobileUserId), true), mobileUserId_(mobileUserId) {}

Facade::Facade() : Facade(GetNativeCrvservices()) {}

// Here and in PlayerCredentialsMobile, native is copied into the base and not moved: the order in
// which arguments are evaluated is not fixed, and a move could empty the pointer before *native is
// read.
Facade::Facade(std::shared_ptr<INativeCrvservices> native)
    : SharedNativeObject(native, MakeFacade(*native), true) {}

// Each call makes a new wrapper. Disposing one leaves the native client alone, because the handle
// is borrowed, and drops only that wrapper's reference to the Facade.
std::shared_ptr<AuthenticationClient> Facade::getAuthenticationClient() const {
  NativeHandle client =
      Call([](INativeCrvservices& n, NativeHandle h) { return n.FacadeGetAuthenticationClient(h); });
  return std::make_shared<AuthenticationClient>(native(), client, KeepAlive());
}

std::shared_ptr<MobileUsersStorageClient> Facade::getMobileUsersStorageClient() const {
  NativeHandle client =
      Call([](INativeCrvservices& n, NativeHandle h) { return n.FacadeGetMobileUsersStorageClient(h); });
  return std::make_shared<MobileUsersStorageClient>(native(), client, KeepAlive());
}

std::shared_ptr<ParametersClient> Facade::getParametersClient() const {
  NativeHandle client = Call([](INativeCrvservices& n, NativeHandle h) { return n.FacadeGetParametersClient(h); });
  return std::make_shared<ParametersClient>(native(), client, KeepAlive());
}

std::shared_ptr<EventClient> Facade::getEventClient() const {
  NativeHandle client = Call([](INativeCrvservices& n, NativeHandle h) { return n.FacadeGetEventClient(h); });
  return std::make_shared<EventClient>(native(), client, KeepAlive());
}

std::shared_ptr<AsyncResultEmpty> Facade::createSession(const std::shared_ptr<PlayerCredentialsMobile>& credentials,
                                                        const std::vector<std::string>& applicationGroups,
                                                        const std::vector<std::string>& spaceGroups,
                                                        const EventParameters& eventParameters,
                                                        const std::string& connectionMetadata,
                                                        const PopulationData& populationData) const {
  if (!credentials) throw CrvservicesError("createSession needs credentials");
  // A handle means something only to the native instance that issued it, so both objects must
  // share the same one.
  if (credentials->native() != native()) {
    throw CrvservicesError("the credentials belong to another instance of the online SDK");
  }
  // Takes two locks, the credentials' first and the Facade's inside it, and holds both during the
  // native call. A Dispose of either from another thread waits until it ends. Disposed credentials
  // throw before the Facade is touched. Other code that needs both locks must take them in this
  // order, or two threads could block each other.
  NativeHandle result = credentials->WithHandle([&](NativeHandle credentialsHandle) {
    return Call([&](INativeCrvservices& n, NativeHandle h) {
      return n.FacadeCreateSession(h, credentialsHandle, applicationGroups, spaceGroups, eventParameters,
                                   connectionMetadata, populationData);
    });
  });
  // Only the start of the operation is checked above; its outcome is read from this result once it
  // stops processing.
  return std::make_shared<AsyncResultEmpty>(native(), result);
}

}  // namespace kx::crvservices
