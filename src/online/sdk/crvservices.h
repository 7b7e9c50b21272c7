// The binding of the online-services SDK: the objects and calls the app
// uses, in the order it uses them.
//
//   initializeSdk();
//   configureSdk(gameConfig, systemConfig);           // ConfigureResult
//   auto facade = std::make_shared<Facade>();
//   auto user = facade->getMobileUsersStorageClient()->createUser("Guest");
//   ... poll user->isProcessing() once per frame, then user->getResult()
//   auto credentials = std::make_shared<PlayerCredentialsMobile>(id);
//   auto session = facade->createSession(credentials, {}, {"config-environment"}, {}, "", population);
//   facade->getAuthenticationClient()->getSessionInfo()->getTicket();
//   facade->getParametersClient()->getParametersGroupSpace("config-environment");
//   facade->getEventClient()->pushEvent({name, json});
//   PlatformHelper::changeState(PlatformState::Suspended);
//   facade->Dispose(); uninitializeSdk();
//
// Ownership: every binding object wraps one native handle. Objects the app
// makes (Facade, PlayerCredentialsMobile) and asynchronous results own
// theirs; objects handed out by getters (the clients, SessionInfo) borrow
// their parent's and keep the parent object alive. Dispose releases an owned
// handle once; it is idempotent, takes the object's lock (so it never races
// a call on the same object) and runs from the destructor as well. A call on
// a disposed object, or a failure the native side reports, throws
// CrvservicesError.
//
// Threading: objects may be used and disposed from any thread; each call
// holds its object's lock. The app uses them on the frame thread.
#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "online/sdk/crvservices_types.h"
#include "online/sdk/native_crvservices.h"

namespace kx::crvservices {

class CrvservicesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Initialises the native SDK, then hands the current activity to its Java
// bridge, logging before and after.
void initializeSdk();
ConfigureResult configureSdk(const GameConfig& gameConfig, const SystemConfig& systemConfig);
void uninitializeSdk();

class NativeObject {
 public:
  virtual ~NativeObject();
  NativeObject(const NativeObject&) = delete;
  NativeObject& operator=(const NativeObject&) = delete;

  // Releases an owned handle; later calls on the object throw.
  void Dispose();
  bool IsDisposed() const;
  bool ownsHandle() const { return owns_; }
  const std::shared_ptr<INativeCrvservices>& native() const { return native_; }

 protected:
  NativeObject(std::shared_ptr<INativeCrvservices> native, NativeHandle handle, bool owns,
               std::shared_ptr<const void> parent = {});

  // Runs fn(native, handle) under the object's lock, then raises what the
  // native side left pending.
  template <class F>
  auto Call(F&& fn) const {
    std::lock_guard<std::mutex> lock(mutex_);
    CheckUsable();
    if constexpr (std::is_void_v<decltype(fn(*native_, handle_))>) {
      fn(*native_, handle_);
      RaisePending(*native_);
    } else {
      auto result = fn(*native_, handle_);
      RaisePending(*native_);
      return result;
    }
  }

  // A strong reference to this object for the children it hands out; empty
  // when the object is not held by a shared_ptr.
  virtual std::shared_ptr<const void> KeepAlive() const = 0;

 public:
  static void RaisePending(INativeCrvservices& native);

 private:
  void CheckUsable() const;

  const std::shared_ptr<INativeCrvservices> native_;
  mutable std::mutex mutex_;
  NativeHandle handle_;
  const bool owns_;
  bool disposed_ = false;
  std::shared_ptr<const void> parent_;  // keeps the owner of a borrowed handle
};

// Helper base giving KeepAlive from enable_shared_from_this.
template <class T>
class SharedNativeObject : public NativeObject, public std::enable_shared_from_this<T> {
 protected:
  using NativeObject::NativeObject;
  std::shared_ptr<const void> KeepAlive() const override { return this->weak_from_this().lock(); }
};

// Watched once per frame until it is no longer processing.
class AsyncResultBase : public SharedNativeObject<AsyncResultBase> {
 public:
  bool isProcessing() const;
  bool hasSucceeded() const;
  ErrorDetails getError() const;
  std::string getDescription() const;

 protected:
  AsyncResultBase(std::shared_ptr<INativeCrvservices> native, NativeHandle handle);
};

// The result of an operation without value (createSession).
class AsyncResultEmpty final : public AsyncResultBase {
 public:
  AsyncResultEmpty(std::shared_ptr<INativeCrvservices> native, NativeHandle handle)
      : AsyncResultBase(std::move(native), handle) {}
};

// The result of createUser.
class AsyncResultMobileUser final : public AsyncResultBase {
 public:
  AsyncResultMobileUser(std::shared_ptr<INativeCrvservices> native, NativeHandle handle)
      : AsyncResultBase(std::move(native), handle) {}
  // Throws unless the result has succeeded.
  MobileUserInfo getResult() const;
};

class SessionInfo final : public SharedNativeObject<SessionInfo> {
 public:
  SessionInfo(std::shared_ptr<INativeCrvservices> native, NativeHandle handle, std::shared_ptr<const void> parent)
      : SharedNativeObject(std::move(native), handle, false, std::move(parent)) {}
  bool hasValidSession() const;
  std::string getTicket() const;  // UTF-8 text
  std::string getSessionId() const;  // GUID text
  std::string getProfileId() const;  // GUID text
  std::string getNameOnPlatform() const;
};

class AuthenticationClient final : public SharedNativeObject<AuthenticationClient> {
 public:
  AuthenticationClient(std::shared_ptr<INativeCrvservices> native, NativeHandle handle,
                       std::shared_ptr<const void> parent)
      : SharedNativeObject(std::move(native), handle, false, std::move(parent)) {}
  std::shared_ptr<SessionInfo> getSessionInfo() const;
};

class MobileUsersStorageClient final : public SharedNativeObject<MobileUsersStorageClient> {
 public:
  MobileUsersStorageClient(std::shared_ptr<INativeCrvservices> native, NativeHandle handle,
                           std::shared_ptr<const void> parent)
      : SharedNativeObject(std::move(native), handle, false, std::move(parent)) {}
  std::shared_ptr<AsyncResultMobileUser> createUser(const std::string& name) const;
};

class ParametersClient final : public SharedNativeObject<ParametersClient> {
 public:
  ParametersClient(std::shared_ptr<INativeCrvservices> native, NativeHandle handle, std::shared_ptr<const void> parent)
      : SharedNativeObject(std::move(native), handle, false, std::move(parent)) {}
  // The items of a space parameters group loaded with the session, in order;
  // empty for a group that was not loaded.
  std::vector<ParameterItem> getParametersGroupSpace(const std::string& group) const;
};

class EventClient final : public SharedNativeObject<EventClient> {
 public:
  EventClient(std::shared_ptr<INativeCrvservices> native, NativeHandle handle, std::shared_ptr<const void> parent)
      : SharedNativeObject(std::move(native), handle, false, std::move(parent)) {}
  // Fire and forget.
  void pushEvent(const CustomEvent& event) const;
};

class PlayerCredentialsMobile final : public SharedNativeObject<PlayerCredentialsMobile> {
 public:
  explicit PlayerCredentialsMobile(const std::string& mobileUserId);
  PlayerCredentialsMobile(std::shared_ptr<INativeCrvservices> native, const std::string& mobileUserId);
  const std::string& mobileUserId() const { return mobileUserId_; }

 private:
  friend class Facade;
  // Runs fn(handle) under this object's lock, so that the credentials stay
  // valid for the length of the call that uses them.
  template <class F>
  auto WithHandle(F&& fn) const {
    return Call([&](INativeCrvservices&, NativeHandle handle) { return fn(handle); });
  }
  std::string mobileUserId_;
};

class Facade final : public SharedNativeObject<Facade> {
 public:
  Facade();
  explicit Facade(std::shared_ptr<INativeCrvservices> native);

  std::shared_ptr<AuthenticationClient> getAuthenticationClient() const;
  std::shared_ptr<MobileUsersStorageClient> getMobileUsersStorageClient() const;
  std::shared_ptr<ParametersClient> getParametersClient() const;
  std::shared_ptr<EventClient> getEventClient() const;

  std::shared_ptr<AsyncResultEmpty> createSession(const std::shared_ptr<PlayerCredentialsMobile>& credentials,
                                                  const std::vector<std::string>& applicationGroups,
                                                  const std::vector<std::string>& spaceGroups,
                                                  const EventParameters& eventParameters,
                                                  const std::string& connectionMetadata,
                                                  const PopulationData& populationData) const;
};

class PlatformHelper {
 public:
  static void changeState(PlatformState state);
};

}  // namespace kx::crvservices
