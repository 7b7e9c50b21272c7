/*
 * Moves work from any thread to the frame thread through two static lists: callers append to the
 * backlog, and Update swaps it with the batch list and runs that without the lock. The _queued
 * flag mirrors whether the backlog holds work, so idle frames and IdleSeconds need no lock. Pause
 * handlers are a separate list without a lock, for the frame thread alone. Since the lists are
 * static, OnDestroy has to empty them.
 */
#include "notifications/main_thread_dispatcher.h"

#include <limits>

#include "platform/engine/frame_wake.h"

#include <algorithm>
#include <exception>

#include "platform/engine/element.h"
#include "platform/log/log.h"

namespace kx {

MainThreadDispatcher* MainThreadDispatcher::EnsureCreated(Engine& engine) {
  if (MainThreadDispatcher* existing = _instance.Get()) return existing;
  Element* host = engine.CreateElement("MainThreadDispatcher");
  host->DontDestroyOnLoad();
  return host->AddComponent<MainThreadDispatcher>();
}

void MainThreadDispatcher::Awake() {
  // A second dispatcher never becomes _instance, and Update, OnApplicationPause and OnDestroy all
  // return early for it.
  if (_instance && _instance.Get() != this) {
    log::Error("[MainThreadDispatcher] Awake - a dispatcher already exists on '" + _instance->name() +
               "'; this one stays idle");
    return;
  }
  _instance = this;
  std::lock_guard<std::mutex> lock(_lock);
  _backlog.reserve(8);
  _actions.reserve(8);
  _actionsAppPause.reserve(1);
}

void MainThreadDispatcher::RunOnMainThread(Action action) {
  if (!action) return;
  {
    std::lock_guard<std::mutex> lock(_lock);
    _backlog.push_back(std::move(action));
    // Set under the same lock as the append. Otherwise a swap could clear the flag between the two
    // steps, or the flag could stay false over a waiting action.
    _queued.store(true, std::memory_order_release);
  }
  // Comes after the flag is set, so the woken loop sees work waiting, and after the lock is
  // released, so it need not wait for this thread.
  WakeFrameThread();
}

double MainThreadDispatcher::IdleSeconds() const {
  // Nothing to run until a hand-over, which wakes the frame loop itself.
  return _queued.load(std::memory_order_acquire) ? 0.0 : std::numeric_limits<double>::infinity();
}

size_t MainThreadDispatcher::PendingCount() {
  std::lock_guard<std::mutex> lock(_lock);
  return _backlog.size();
}

void MainThreadDispatcher::Update() {
  if (_instance.Get() != this) return;
  RunBatch();
}

void MainThreadDispatcher::RunBatch() {
  if (!_queued.load(std::memory_order_acquire)) return;
  {
    std::lock_guard<std::mutex> lock(_lock);
    // Relies on _actions being empty here: anything left in it would land in the backlog and run
    // again.
    std::swap(_backlog, _actions);
    _queued.store(false, std::memory_order_release);
  }
  // Swapped out of the lock's reach: actions queued from here on (by other
  // threads or by these actions) go to the new backlog, for a later frame.
  struct ClearOnExit {
    // Clearing in a destructor covers every way out of the function, and the emptied vector keeps
    // its capacity for the next swap.
    std::vector<Action>& list;
    ~ClearOnExit() { list.clear(); }
  } clear{_actions};
  for (auto& action : _actions) {
    try {
      action();
    } catch (const std::exception& e) {
      log::Error(std::string("[MainThreadDispatcher] Update - an action threw: ") + e.what());
    } catch (...) {
      log::Error("[MainThreadDispatcher] Update - an action threw a non-standard exception");
    }
  }
}

MainThreadDispatcher::PauseHandlerId MainThreadDispatcher::SubscribeToOnApplicationPause(PauseHandler handler) {
  // An empty handler still uses up an id, so the caller can unsubscribe it without a special case;
  // nothing is found and nothing happens.
  PauseHandlerId id = _nextPauseId++;
  if (handler) _actionsAppPause.push_back(PauseEntry{id, std::move(handler)});
  return id;
}

void MainThreadDispatcher::UnsubscribeFromOnApplicationPause(PauseHandlerId id) {
  auto it = std::find_if(_actionsAppPause.begin(), _actionsAppPause.end(),
                         [id](const PauseEntry& e) { return e.id == id; });
  if (it != _actionsAppPause.end()) _actionsAppPause.erase(it);
}

void MainThreadDispatcher::OnApplicationPause(bool paused) {
  if (_instance.Get() != this) return;
  // Handlers may subscribe or unsubscribe others: call a snapshot, skipping
  // those removed meanwhile.
  std::vector<PauseEntry> snapshot = _actionsAppPause;
  for (const PauseEntry& entry : snapshot) {
    // Looked up by id for every entry, as an earlier handler may have removed this one. A handler
    // added during the loop is not in the snapshot and first hears the next change.
    bool still = std::any_of(_actionsAppPause.begin(), _actionsAppPause.end(),
                             [&](const PauseEntry& e) { return e.id == entry.id; });
    if (!still) continue;
    try {
      entry.handler(paused);
    } catch (const std::exception& e) {
      log::Error(std::string("[MainThreadDispatcher] OnApplicationPause - a handler threw: ") + e.what());
    } catch (...) {
      log::Error("[MainThreadDispatcher] OnApplicationPause - a handler threw a non-standard exception");
    }
  }
}

void MainThreadDispatcher::OnDestroy() {
  // An idle duplicate must not drop the work and handlers of the active dispatcher.
  if (_instance.Get() != this) return;
  _instance.Reset();
  {
    std::lock_guard<std::mutex> lock(_lock);
    _backlog.clear();
    _queued.store(false, std::memory_order_release);
  }
  _actions.clear();
  _actionsAppPause.clear();
}

}  // namespace kx
