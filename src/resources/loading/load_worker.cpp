/*
 * Runs one load at a time for its owner. Launch stores the job, the next Update starts its
 * coroutine, and IsDone and Result report on it. Clear must follow before another Launch, because
 * a held resource_ marks the worker as busy.
 */
#include "resources/loading/load_worker.h"

#include <limits>
#include <utility>

#include "platform/log/log.h"

namespace kx::ResourceLoading {

bool LoadWorker::Launch(ResourcePtr resource, std::unique_ptr<ILoadingRoutine> routine,
                        std::shared_ptr<const ConsoleServer> resourceServer, bool useDiskCache) {
  if (resource_) {
    log::Error("Launching new load task while the previous has not yet been finished!");
    return false;
  }
  resource_ = std::move(resource);
  routine_ = std::move(routine);
  resourceServer_ = std::move(resourceServer);
  useDiskCache_ = useDiskCache;
  // Without a routine there is nothing to start, and IsDone is true at once.
  startTrigger_ = routine_ != nullptr;
  return true;
}

bool LoadWorker::IsDone() const {
  if (!resource_) return false;
  if (!routine_) return true;
  return !startTrigger_ && routine_->IsDone();
}

PlatformObject LoadWorker::Result() const { return routine_ ? routine_->Resource() : nullptr; }

// Also cancels a load that is still running.
void LoadWorker::Clear() {
  // The routine object must outlive its coroutine: stop first, then free.
  if (running_) StopRoutine(running_);
  running_ = {};
  routine_.reset();
  resource_.reset();
  resourceServer_.reset();
  startTrigger_ = false;
}

double LoadWorker::IdleSeconds() const {
  return startTrigger_ ? 0.0 : std::numeric_limits<double>::infinity();
}

void LoadWorker::Update() {
  if (!startTrigger_) return;
  // Lowered before the start, so the routine starts once and IsDone can follow it from here on.
  startTrigger_ = false;
  running_ = StartRoutine(routine_->Exec(resource_->URI, resourceServer_, useDiskCache_));
}

void LoadWorker::OnDestroy() { Clear(); }

}  // namespace kx::ResourceLoading
