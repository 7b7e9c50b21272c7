/*
 * Drives each resource by queued operations instead of acting inside the request calls. Requests
 * change RefCount and LoadCount and then join or queue an operation; Update later compares those
 * counts with the state and the object, and asks the loader to load or unload or completes the
 * operation. An operation stays queued through loading and the grace period, so HasPendingOps
 * remains set and later requests join it. Awake must run first, since it claims the instance and
 * creates the workers.
 */
#include "resources/loading/manager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/engine/element.h"
#include "platform/engine/frame_wake.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "resources/loading/cache_folder_cleaner.h"
#include "resources/loading/load_worker.h"

namespace kx::ResourceLoading {

// The loader is built from factory_, not from the parameter, which may have been moved from; this
// relies on factory_ being declared before loader_.
Manager::Manager(std::shared_ptr<ILoadingRoutineFactory> factory)
    : factory_(factory ? std::move(factory) : MakeDefaultLoadingRoutineFactory()), loader_(factory_) {}

Manager::~Manager() { JoinCacheCleaner(); }

Manager* Manager::Get() { return _instance.Get(); }

void Manager::Awake() {
  // A second manager returns before taking the instance, so it gets no workers and IsInUse keeps
  // its Update idle.
  if (Manager* existing = Get(); existing && existing != this) {
    log::Error("VIRirevodavEvo.Resources.Manager created twice!");
    return;
  }
  _instance = this;
  StartCacheFolderCleaning();
  for (int i = 0; i < kLoadWorkerCount; ++i) {
    Element* host = element()->CreateChild("LoadWorker" + std::to_string(i));
    loader_.AddIdleWorker(host->AddComponent<LoadWorker>());
  }
}

void Manager::OnDestroy() {
  if (_instance.Get() == this) _instance.Reset();
  JoinCacheCleaner();
}

void Manager::StartCacheFolderCleaning() {
  const std::filesystem::path folder = platform::AppFolders::TemporaryCachePath();
  std::error_code ec;
  // Without a folder the flag keeps its initial true, so loads are not held.
  if (!std::filesystem::is_directory(folder, ec)) return;
  // Cleared before the thread starts; afterwards it could overwrite the thread's true and hold
  // loads for good.
  cacheCleaned_.store(false, std::memory_order_release);
  const auto now = std::chrono::system_clock::now();
  cacheCleaner_ = std::thread([this, folder, now] {
    CleanCacheFolder(folder, now);
    cacheCleaned_.store(true, std::memory_order_release);
    // Loads held for the cleaning start at once, not at the next timer.
    WakeFrameThread();
  });
}

void Manager::JoinCacheCleaner() {
  // Must run before the members go away, as the thread writes cacheCleaned_ through this. Once
  // joined, a repeated call does nothing.
  if (cacheCleaner_.joinable()) cacheCleaner_.join();
}

ResourcePtr Manager::NewResource(const std::string& uri, Resource::EType type, bool permanent) {
  if (ResourcePtr found = cache_.Find(uri)) {
    if (found->Type != type) {
      log::Error("Resource type mismatch: requested " + uri + " with type " + TypeName(type) +
                 " but in cache it exists with type " + TypeName(found->Type));
      return nullptr;
    }
    ++found->RefCount;
    return found;
  }
  return cache_.Add(uri, type, permanent);
}

void Manager::ReleaseResource(const ResourcePtr& resource) {
  if (!resource) return;
  --resource->RefCount;
  // With an operation already queued, none is added: that one sees the zero count when it
  // completes and removes the resource.
  if (resource->RefCount == 0 && !resource->HasPendingOps) QueueOperation(resource, {});
}

void Manager::LoadResource(const ResourcePtr& resource, const OnResourceLoaded& callback) {
  if (!resource) return;
  ++resource->LoadCount;
  if (resource->HasPendingOps) {
    for (PendingOperation& op : pendingOps_) {
      // Finished operations stay in the list until their pass ends, so they are skipped here.
      if (!op.done && op.resource == resource) op.callbacks.Add(callback);
    }
  } else {
    QueueOperation(resource, callback);
  }
}

void Manager::UnloadResource(const ResourcePtr& resource, const OnResourceLoaded& callback) {
  if (!resource) return;
  --resource->LoadCount;
  if (resource->HasPendingOps) {
    for (PendingOperation& op : pendingOps_) {
      if (!op.done && op.resource == resource) op.callbacks.Remove(callback);
    }
  } else {
    QueueOperation(resource, {});
  }
}

void Manager::SetResourceServer(std::optional<ConsoleServer> server) {
  // Each change makes a new object, so a load already handed the previous server keeps using that
  // one.
  loader_.SetResourceServer(server ? std::make_shared<const ConsoleServer>(std::move(*server)) : nullptr);
}

void Manager::QueueOperation(const ResourcePtr& resource, const OnResourceLoaded& callback) {
  resource->HasPendingOps = true;
  PendingOperation op;
  op.resource = resource;
  op.callbacks.Add(callback);
  pendingOps_.push_back(std::move(op));
}

double Manager::IdleSeconds() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (!IsInUse()) return kNever;
  if (!pendingOps_.empty() || loader_.busyWorkerCount() > 0 || loader_.pendingUnloadCount() > 0) return 0;
  if (!CacheFolderCleaned()) return kNever;  // held loads wait for the cleaner's wake
  // The finished thread still has to be joined, which takes one more Update.
  if (cacheCleaner_.joinable()) return 0;
  return loader_.pendingLoadCount() > 0 ? 0 : kNever;
}

void Manager::Update() {
  if (!IsInUse()) return;
  const bool cleaning = !CacheFolderCleaned();
  if (!cleaning) JoinCacheCleaner();
  // Finished loads are taken before operations are processed, so their callbacks run in the same
  // frame.
  loader_.UpdateLoads(cleaning);
  loader_.UpdateUnloads();
  ProcessPendingOperations();
}

void Manager::ProcessPendingOperations() {
  // Operations queued by the callbacks of this pass wait for the next one.
  const size_t count = pendingOps_.size();
  for (size_t i = 0; i < count; ++i) {
    if (pendingOps_[i].done) continue;
    // A copy, because callbacks may grow pendingOps_ and r is still used after Complete.
    const ResourcePtr resource = pendingOps_[i].resource;
    Resource& r = *resource;
    switch (r.State) {
      case Resource::EState::Loading:
      case Resource::EState::Unloading:
        break;
      case Resource::EState::Idle:
        // A first request has LoadCount 1 and no object, so it starts loading and the operation
        // waits. Once the object is there, a later pass reaches the third branch and calls the
        // callbacks. If the request was withdrawn meanwhile, LoadCount is 0 and the second branch
        // starts the grace period.
        if (r.LoadCount > 0 && !r.PlatformResource) {
          loader_.Load(resource);
        } else if (r.LoadCount == 0 && r.PlatformResource) {
          loader_.Unload(resource);
        } else if (r.LoadCount > 0 && r.PlatformResource) {
          Complete(i, true);
        } else {
          Complete(i, false);
          // Reached with no object and no requests, for example after the grace period. A resource
          // that still has holders stays cached.
          if (r.RefCount == 0) cache_.Remove(resource);
        }
        break;
      case Resource::EState::Error:
        if (r.LoadCount > 0) {
          // Callbacks run for a failure too; they find PlatformResource null.
          Complete(i, true);
        } else if (r.LoadCount == 0) {
          loader_.Unload(resource);
        }
        break;
    }
  }
  // Erased only after the loop, so the indexes used during the pass stay valid.
  pendingOps_.erase(std::remove_if(pendingOps_.begin(), pendingOps_.end(),
                                   [](const PendingOperation& op) { return op.done; }),
                    pendingOps_.end());
}

void Manager::Complete(size_t index, bool callCallbacks) {
  // Marked done before the callbacks run, so that a callback asking for the
  // same resource again queues an operation of its own rather than joining
  // this finished one.
  PendingOperation& op = pendingOps_[index];
  op.done = true;
  op.resource->HasPendingOps = false;
  // Moved out before invoking: a callback that queues an operation may reallocate pendingOps_ and
  // leave op dangling.
  CallbackChain callbacks = std::move(op.callbacks);
  ResourcePtr resource = op.resource;
  if (callCallbacks) callbacks.Invoke(resource);
}

}  // namespace kx::ResourceLoading
