// The native side of the online-services SDK as the binding reaches it: a
// flat set of calls on opaque handles. On a phone it is the maker's native
// library; elsewhere LocalCrvservices (local_crvservices.h) stands in.
//
// Handles: 0 is none. Calls whose name ends in "Create" or that start an
// asynchronous operation hand out a handle the caller owns and gives back
// with Release; getters ("...Get...Client", "...GetSessionInfo") hand out
// handles owned by their parent, valid while the parent lives.
//
// A call that fails leaves an error pending on the calling thread instead of
// throwing; the binding takes it with TakePendingError after every call and
// raises it. A call made with an unknown or released handle fails this way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/sdk/crvservices_types.h"

namespace kx::crvservices {

using NativeHandle = uint64_t;

class INativeCrvservices {
 public:
  virtual ~INativeCrvservices() = default;

  // The error the last call on this thread left, cleared by taking it.
  virtual std::optional<std::string> TakePendingError() = 0;
  // Frees an owned handle; unknown handles are ignored.
  virtual void Release(NativeHandle handle) = 0;

  virtual void InitializeSdk() = 0;
  // Hands the current activity to the SDK's Java bridge; its integer result.
  virtual int32_t InjectActivity() = 0;
  virtual ConfigureResult ConfigureSdk(const GameConfig& gameConfig, const SystemConfig& systemConfig) = 0;
  virtual void UninitializeSdk() = 0;
  virtual void ChangePlatformState(PlatformState state) = 0;

  virtual NativeHandle FacadeCreate() = 0;
  virtual NativeHandle FacadeGetAuthenticationClient(NativeHandle facade) = 0;
  virtual NativeHandle FacadeGetMobileUsersStorageClient(NativeHandle facade) = 0;
  virtual NativeHandle FacadeGetParametersClient(NativeHandle facade) = 0;
  virtual NativeHandle FacadeGetEventClient(NativeHandle facade) = 0;
  // An asynchronous result without value.
  virtual NativeHandle FacadeCreateSession(NativeHandle facade, NativeHandle credentials,
                                           const std::vector<std::string>& applicationGroups,
                                           const std::vector<std::string>& spaceGroups,
                                           const EventParameters& eventParameters,
                                           const std::string& connectionMetadata,
                                           const PopulationData& populationData) = 0;

  virtual NativeHandle AuthenticationClientGetSessionInfo(NativeHandle client) = 0;
  virtual bool SessionInfoHasValidSession(NativeHandle info) = 0;
  virtual std::string SessionInfoGetTicket(NativeHandle info) = 0;
  virtual std::string SessionInfoGetSessionId(NativeHandle info) = 0;
  virtual std::string SessionInfoGetProfileId(NativeHandle info) = 0;
  virtual std::string SessionInfoGetNameOnPlatform(NativeHandle info) = 0;

  // An asynchronous result whose value is a MobileUserInfo.
  virtual NativeHandle MobileUsersStorageClientCreateUser(NativeHandle client, const std::string& name) = 0;
  virtual NativeHandle PlayerCredentialsMobileCreate(const std::string& mobileUserId) = 0;
  virtual std::vector<ParameterItem> ParametersClientGetParametersGroupSpace(NativeHandle client,
                                                                             const std::string& group) = 0;
  virtual void EventClientPushEvent(NativeHandle client, const CustomEvent& event) = 0;

  virtual bool AsyncResultIsProcessing(NativeHandle result) = 0;
  virtual bool AsyncResultHasSucceeded(NativeHandle result) = 0;
  virtual ErrorDetails AsyncResultGetError(NativeHandle result) = 0;
  virtual std::string AsyncResultGetDescription(NativeHandle result) = 0;
  // Fails unless the result has succeeded and carries a user.
  virtual MobileUserInfo AsyncResultGetMobileUser(NativeHandle result) = 0;
};

// The native library of this process: a LocalCrvservices with default
// settings unless another was installed. Installing null restores that
// default (a fresh one). Objects made earlier keep the library they were
// made with.
std::shared_ptr<INativeCrvservices> GetNativeCrvservices();
void SetNativeCrvservices(std::shared_ptr<INativeCrvservices> native);

}  // namespace kx::crvservices
