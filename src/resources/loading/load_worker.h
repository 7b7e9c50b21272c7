// LoadWorker: runs one load routine at a time, as a routine of its own
// component, so that at most as many loads run at once as there are workers.
//
// Threading: frame thread only.
#pragma once

#include <memory>

#include "network/console/console_server.h"
#include "platform/engine/component.h"
#include "resources/loading/loading_routine.h"
#include "resources/loading/resource.h"

namespace kx::ResourceLoading {

class LoadWorker : public Component {
 public:
  // Hands a load over; the routine starts in the worker's next frame. A
  // worker still holding a load logs an error and ignores the new one
  // (returns false). A null routine makes a load that is done at once
  // without an object.
  bool Launch(ResourcePtr resource, std::unique_ptr<ILoadingRoutine> routine,
              std::shared_ptr<const ConsoleServer> resourceServer, bool useDiskCache);

  bool IsBusy() const { return resource_ != nullptr; }
  // The routine handed over reports done.
  bool IsDone() const;
  // What the routine loaded (null: nothing).
  PlatformObject Result() const;
  const ResourcePtr& resource() const { return resource_; }
  // Stops the routine if it still runs and forgets the load.
  void Clear();

  // Only the hand-over needs a frame of its own; the routine then reports
  // its waits itself.
  double IdleSeconds() const override;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  ResourcePtr resource_;
  std::unique_ptr<ILoadingRoutine> routine_;
  std::shared_ptr<const ConsoleServer> resourceServer_;
  bool useDiskCache_ = true;
  bool startTrigger_ = false;
  RoutineHandle running_;
};

}  // namespace kx::ResourceLoading
