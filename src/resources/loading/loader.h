// Loader: the manager's load queue in front of its load workers, and the
// grace period of objects nobody wants any more.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "network/console/console_server.h"
#include "platform/engine/weak_ref.h"
#include "resources/loading/load_worker.h"
#include "resources/loading/loading_routine.h"
#include "resources/loading/resource.h"

namespace kx::ResourceLoading {

class Loader {
 public:
  static constexpr int32_t kUnloadDelayFrames = 100;

  explicit Loader(std::shared_ptr<ILoadingRoutineFactory> factory);

  void AddIdleWorker(LoadWorker* worker);

  // Queues a load: the resource becomes Loading.
  void Load(const ResourcePtr& resource);
  // Starts the grace period: the resource becomes Unloading and keeps its
  // object for kUnloadDelayFrames more frames unless it is wanted again.
  void Unload(const ResourcePtr& resource);

  // Finishes the loads whose routine is done, then hands queued loads to
  // idle workers, oldest first. While `holdNewLoads` is set (the cache
  // folder is still being cleaned) nothing new starts.
  void UpdateLoads(bool holdNewLoads = false);
  // One frame of every grace period.
  void UpdateUnloads();

  const std::shared_ptr<const ConsoleServer>& resourceServer() const { return resourceServer_; }
  void SetResourceServer(std::shared_ptr<const ConsoleServer> server) { resourceServer_ = std::move(server); }

  size_t pendingLoadCount() const { return pendingLoads_.size(); }
  size_t pendingUnloadCount() const { return pendingUnloads_.size(); }
  size_t busyWorkerCount() const { return busyWorkers_.size(); }
  size_t idleWorkerCount() const { return idleWorkers_.size(); }

 private:
  struct PendingLoad {
    ResourcePtr resource;
    std::unique_ptr<ILoadingRoutine> routine;
    bool useDiskCache = true;
  };
  struct PendingUnload {
    ResourcePtr resource;
    int32_t remainingFrames = kUnloadDelayFrames;
    // A failed resource wanted again before its grace period ends stays
    // failed rather than being loaded again.
    bool failed = false;
  };

  void Release(Resource& resource);

  std::shared_ptr<ILoadingRoutineFactory> factory_;
  std::deque<PendingLoad> pendingLoads_;
  std::vector<PendingUnload> pendingUnloads_;
  std::deque<WeakRef<LoadWorker>> idleWorkers_;
  std::vector<WeakRef<LoadWorker>> busyWorkers_;
  std::shared_ptr<const ConsoleServer> resourceServer_;
};

}  // namespace kx::ResourceLoading
