// What the load workers run: one routine per load, made by a factory for the
// resource's type. The image routine is the app's; tests plug in their own.
//
// Exec is a per-frame routine run on the worker that was handed the load
// (frame thread). Blocking work (files, network, decoding) must not run in
// it: the routine hands such work to a thread of its own and waits for a flag
// that the thread sets before it wakes the frame loop (WaitUntilWoken), so
// the loop may sleep while the work runs.
#pragma once

#include <memory>
#include <string>

#include "network/console/console_server.h"
#include "platform/engine/routine.h"
#include "resources/loading/resource.h"

namespace kx::ResourceLoading {

class ILoadingRoutine {
 public:
  virtual ~ILoadingRoutine() = default;

  // `resourceServer` is the console relative URIs are loaded from (null:
  // none). The routine may be stopped at any co_await (its worker is being
  // destroyed); its destructor must then leave no thread touching it.
  virtual Routine Exec(std::string uri, std::shared_ptr<const ConsoleServer> resourceServer,
                       bool useDiskCache) = 0;
  virtual bool IsDone() const = 0;
  // The loaded object, or null when the load failed.
  virtual PlatformObject Resource() const = 0;
};

class ILoadingRoutineFactory {
 public:
  virtual ~ILoadingRoutineFactory() = default;

  // A new routine for one load of a resource of `type`; null when the type
  // has no loader (the load then fails).
  virtual std::unique_ptr<ILoadingRoutine> MakeRoutine(Resource::EType type) = 0;

  // Gives an object back when its grace period is over: a built-in asset
  // ("local://") to the asset store, anything else is destroyed. Both clear
  // `object`; by default nothing else happens, as dropping the last
  // reference frees it.
  virtual void UnloadBuiltInAsset(const std::string& uri, PlatformObject& object) {
    (void)uri;
    object.reset();
  }
  virtual void DestroyPlatformResource(const std::string& uri, PlatformObject& object) {
    (void)uri;
    object.reset();
  }
};

// The app's factory: textures load through the image routine.
std::shared_ptr<ILoadingRoutineFactory> MakeDefaultLoadingRoutineFactory();

}  // namespace kx::ResourceLoading
