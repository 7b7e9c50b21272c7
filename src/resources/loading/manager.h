// Manager: shares loadable resources among the app's views. A resource is
// named by its URI; every view showing that URI holds the same Resource.
// The manager counts holders (NewResource / ReleaseResource) and load
// requests (LoadResource / UnloadResource), loads through four load workers,
// keeps an object for 100 frames after the last request went away, and
// cleans the image cache folder once at start.
//
// Callers pair the calls: NewResource then LoadResource; later
// UnloadResource then ReleaseResource.
//
// Each frame (its Update): finished loads are taken and queued loads
// started, grace periods advance, then the pending operations are
// processed. Callbacks run during that pass.
//
// A failed load leaves its resource in Error without an object; while the
// resource stays in the cache every new request is answered with it at once
// (no new load). It is tried again only once it has left the cache and is
// made anew.
//
// Threading: frame thread only. The cache folder is cleaned on a thread of
// its own; loads wait until it has finished, and its end wakes the frame
// loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "network/console/console_server.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "resources/loading/loader.h"
#include "resources/loading/loading_routine.h"
#include "resources/loading/resource.h"
#include "resources/loading/resource_cache.h"

namespace kx::ResourceLoading {

class Manager : public Component {
 public:
  static constexpr int kLoadWorkerCount = 4;

  // Null: the app's factory (MakeDefaultLoadingRoutineFactory).
  explicit Manager(std::shared_ptr<ILoadingRoutineFactory> factory = nullptr);
  ~Manager() override;

  // The manager in use, or null.
  static Manager* Get();

  // The shared resource for `uri` with one more reference, made when
  // missing (in the permanent map when `permanent`; a found resource keeps
  // the map it is in). Null, with an error line, when the cached resource
  // has another type.
  ResourcePtr NewResource(const std::string& uri, Resource::EType type, bool permanent);
  void ReleaseResource(const ResourcePtr& resource);
  // `callback` is called once the resource has loaded or failed.
  void LoadResource(const ResourcePtr& resource, const OnResourceLoaded& callback);
  // Withdraws one load request and `callback` from the pending operation.
  void UnloadResource(const ResourcePtr& resource, const OnResourceLoaded& callback);

  // The console relative URIs are loaded from (null: none).
  std::shared_ptr<const ConsoleServer> ResourceServer() const { return loader_.resourceServer(); }
  void SetResourceServer(std::optional<ConsoleServer> server);

  // --- diagnostics (tests, debug overlay) ---
  bool IsCached(const std::string& uri) const { return cache_.Contains(uri); }
  size_t cachedCount() const { return cache_.size(); }
  size_t pendingOperationCount() const { return pendingOps_.size(); }
  const Loader& loader() const { return loader_; }
  // The start-up cleaning of the cache folder has finished (or had nothing
  // to do).
  bool CacheFolderCleaned() const { return cacheCleaned_.load(std::memory_order_acquire); }

  // Idle once nothing is queued, loading or in its grace period (counted in
  // frames, so it needs them).
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct PendingOperation {
    ResourcePtr resource;
    CallbackChain callbacks;
    bool done = false;
  };

  bool IsInUse() const { return Get() == this; }
  void QueueOperation(const ResourcePtr& resource, const OnResourceLoaded& callback);
  void ProcessPendingOperations();
  // Decides one operation; returns true when it is done.
  bool Process(PendingOperation& op);
  void Complete(size_t index, bool callCallbacks);
  void StartCacheFolderCleaning();
  void JoinCacheCleaner();

  static inline WeakRef<Manager> _instance;

  std::shared_ptr<ILoadingRoutineFactory> factory_;
  Cache cache_;
  Loader loader_;
  std::vector<PendingOperation> pendingOps_;
  std::atomic<bool> cacheCleaned_{true};
  std::thread cacheCleaner_;
};

}  // namespace kx::ResourceLoading
