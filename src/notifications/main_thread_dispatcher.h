// MainThreadDispatcher: runs work handed over from any thread (plug-in
// callbacks, workers) on the frame thread, at the next frame, and fans out
// the app's pause and resume.
//
// Rules:
// - RunOnMainThread appends to the backlog under the lock and sets _queued.
// - Each frame (its Update), when _queued is set, the dispatcher swaps the
//   backlog with the batch list and clears _queued under the same lock, then
//   runs the batch in order outside the lock. Actions queued meanwhile (also
//   by the batch itself) land in the new backlog and run on a later frame.
// - An action that throws is logged; the rest of the batch still runs, and
//   the batch is cleared afterwards in any case, so no action runs twice.
// - Pause handlers are called in subscription order on pause and on resume.
// - Actions queued before the dispatcher exists wait for it. When it is
//   destroyed (engine end) everything queued and every pause handler is
//   dropped, so nothing leaks into a later engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/weak_ref.h"

namespace kx {

class MainThreadDispatcher : public Component {
 public:
  using Action = std::function<void()>;
  using PauseHandler = std::function<void(bool paused)>;
  using PauseHandlerId = uint64_t;

  // Makes the persistent host "MainThreadDispatcher" (kept across scene
  // loads) with the dispatcher on it, unless one exists. Returns it.
  static MainThreadDispatcher* EnsureCreated(Engine& engine);
  static MainThreadDispatcher* instance() { return _instance.Get(); }

  // Any thread.
  static void RunOnMainThread(Action action);

  // Frame thread. The id is what Unsubscribe takes (functions do not compare).
  static PauseHandlerId SubscribeToOnApplicationPause(PauseHandler handler);
  static void UnsubscribeFromOnApplicationPause(PauseHandlerId id);

  // Actions waiting for the next run (any thread; for diagnostics and tests).
  static size_t PendingCount();

  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void RunBatch();

  struct PauseEntry {
    PauseHandlerId id;
    PauseHandler handler;
  };

  static inline WeakRef<MainThreadDispatcher> _instance;
  static inline std::atomic<bool> _queued{false};
  static inline std::mutex _lock;  // guards _backlog and the swap
  static inline std::vector<Action> _backlog;
  static inline std::vector<Action> _actions;
  static inline std::vector<PauseEntry> _actionsAppPause;
  static inline PauseHandlerId _nextPauseId = 1;
};

}  // namespace kx
