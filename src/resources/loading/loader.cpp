/*
 * Moves resources through their load states over successive frames. Load and Unload only set the
 * state and queue a record; UpdateLoads and UpdateUnloads act on those records later. Workers
 * circulate between an idle queue and a busy list, and a finished worker's result is stored in the
 * resource before the worker is cleared for reuse. The resource's LoadCount, which is changed
 * elsewhere, decides whether a queued unload is cancelled.
 */
#include "resources/loading/loader.h"

#include <string_view>
#include <utility>

namespace kx::ResourceLoading {
namespace {
constexpr std::string_view kLocalProtocol = "local://";
}

Loader::Loader(std::shared_ptr<ILoadingRoutineFactory> factory) : factory_(std::move(factory)) {}

void Loader::AddIdleWorker(LoadWorker* worker) {
  if (worker) idleWorkers_.emplace_back(worker);
}

void Loader::Load(const ResourcePtr& resource) {
  resource->State = Resource::EState::Loading;
  PendingLoad load;
  load.resource = resource;
  // A null routine is queued all the same: the worker then finishes without an object, and
  // UpdateLoads sets the resource to Error.
  load.routine = factory_ ? factory_->MakeRoutine(resource->Type) : nullptr;
  load.useDiskCache = true;
  pendingLoads_.push_back(std::move(load));
}

void Loader::Unload(const ResourcePtr& resource) {
  PendingUnload unload;
  unload.resource = resource;
  // Read before State is overwritten, because a cancelled unload needs it to go back to Error
  // instead of Idle.
  unload.failed = resource->State == Resource::EState::Error;
  resource->State = Resource::EState::Unloading;
  pendingUnloads_.push_back(std::move(unload));
}

void Loader::UpdateLoads(bool holdNewLoads) {
  for (size_t i = 0; i < busyWorkers_.size();) {
    LoadWorker* worker = busyWorkers_[i].Get();
    if (!worker) {  // destroyed with the scene
      busyWorkers_.erase(busyWorkers_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!worker->IsDone()) {
      ++i;
      continue;
    }
    // This refers to the worker's own member, so the result and state are written before Clear
    // makes the worker forget the load.
    const ResourcePtr& resource = worker->resource();
    resource->PlatformResource = worker->Result();
    resource->State = resource->PlatformResource ? Resource::EState::Idle : Resource::EState::Error;
    worker->Clear();
    idleWorkers_.push_back(busyWorkers_[i]);
    busyWorkers_.erase(busyWorkers_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  if (holdNewLoads) return;
  while (!pendingLoads_.empty() && !idleWorkers_.empty()) {
    WeakRef<LoadWorker> ref = idleWorkers_.front();
    idleWorkers_.pop_front();
    LoadWorker* worker = ref.Get();
    if (!worker) continue;
    PendingLoad load = std::move(pendingLoads_.front());
    pendingLoads_.pop_front();
    worker->Launch(std::move(load.resource), std::move(load.routine), resourceServer_, load.useDiskCache);
    busyWorkers_.push_back(ref);
  }
}

void Loader::UpdateUnloads() {
  for (size_t i = 0; i < pendingUnloads_.size();) {
    PendingUnload& unload = pendingUnloads_[i];
    Resource& resource = *unload.resource;
    bool drop = false;
    // Tested before the countdown, so a request made in time keeps the object. Otherwise the count
    // runs from 100 down to 0 and Release happens on the 100th call.
    if (resource.LoadCount != 0) {
      resource.State = unload.failed ? Resource::EState::Error : Resource::EState::Idle;
      drop = true;
    } else if (--unload.remainingFrames <= 0) {
      Release(resource);
      resource.State = Resource::EState::Idle;
      drop = true;
    }
    if (drop) {
      pendingUnloads_.erase(pendingUnloads_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void Loader::Release(Resource& resource) {
  if (!resource.PlatformResource) return;
  if (!factory_) {
    resource.PlatformResource.reset();
  } else if (std::string_view(resource.URI).starts_with(kLocalProtocol)) {
    factory_->UnloadBuiltInAsset(resource.URI, resource.PlatformResource);
  } else {
    factory_->DestroyPlatformResource(resource.URI, resource.PlatformResource);
  }
  // Empties the resource even if a factory override left the object set.
  resource.PlatformResource.reset();
}

}  // namespace kx::ResourceLoading
