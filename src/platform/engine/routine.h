// Routines: per-component C++20 coroutines advanced by the frame loop.
//
//   Routine Blink() {                      // a member of some Component
//     while (true) {
//       co_await WaitSeconds(0.5);
//       Toggle();
//     }
//   }
//   ...  StartRoutine(Blink());
//
// A Routine does nothing until Component::StartRoutine takes it; StartRoutine
// runs it at once up to its first co_await. After that it resumes in the
// frame loop (see engine.h for the frame order):
// - WaitFrame():        the next frame, in the routine step after Update.
// - WaitSeconds(s):     the routine step of the first later frame whose scaled
//                       Time::time() reaches the time of the call plus s.
// - WaitRealSeconds(s): the same with Time::realtimeSinceStartup().
// - WaitUntil(pred):    pred is first asked in the next frame's routine step,
//                       then once per frame until it returns true.
// - WaitUntilWoken(pred): the same, for a condition that another thread makes
//                       true and then wakes the frame loop (WakeFrameThread):
//                       the loop may sleep meanwhile. pred is also asked
//                       between frames, so it must be cheap and change
//                       nothing (an atomic flag).
// - WaitEndOfFrame():   the end-of-frame step of the current frame (or of the
//                       next one when already there), after LateUpdate and
//                       drawing.
// - co_await Other():   runs the routine Other() nested: it starts at once and
//                       the caller resumes right after Other() finishes, in
//                       the same step. An exception escaping Other() is
//                       rethrown in the caller.
// Whatever waits, a routine suspended during frame N is never resumed again
// in a step of frame N that has already begun, so a loop always yields.
//
// A routine ends when its body returns, when StopRoutine/StopAllRoutines is
// called, or when its owner is disabled, deactivated or destroyed; a stopped
// routine is destroyed without being resumed (its locals' destructors run). A
// routine that stops itself (directly or by disabling its owner) runs on to
// its next co_await and ends there. An exception escaping the outermost
// routine is logged and ends it.
//
// Coroutine lambdas must not capture (their captures die with the lambda):
// use member functions or free functions taking their inputs by value.
//
// Threading: frame thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace kx {

class Component;
class Engine;

namespace detail {
struct RoutineState;
}

class Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;           // the running chain
    std::coroutine_handle<promise_type> continuation;  // caller when nested
    std::exception_ptr exception;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      [[gnu::noinline]] std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }

  // Nested run: `co_await Other();` inside another routine.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    [[gnu::noinline]] std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const;
  };
  NestedAwaiter operator co_await() && noexcept { return NestedAwaiter{handle_}; }

 private:
  friend class Component;
  friend class Engine;
  friend struct detail::RoutineState;
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Refers to one started routine; copyable; outliving the routine is fine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  // True while the routine has neither finished nor been stopped.
  bool running() const;
  explicit operator bool() const { return running(); }

 private:
  friend class Component;
  friend class Engine;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> state) : state_(std::move(state)) {}
  std::weak_ptr<detail::RoutineState> state_;
};

// --- awaitables ------------------------------------------------------------
// Their await_suspend is defined out of line and never inlined: clang 14
// crashes when it can merge two inlined suspend points (the same wait in both
// branches of an if).

namespace detail {
enum class WaitKind : int32_t {
  None = 0,
  Frame = 1,
  Seconds = 2,
  RealSeconds = 3,
  Until = 4,
  EndOfFrame = 5,
  UntilWoken = 6
};
// Records the wait on the routine chain that `h` belongs to.
void SetWait(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> predicate);
}  // namespace detail

struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  [[gnu::noinline]] void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  [[gnu::noinline]] void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
  double seconds;
};

struct WaitRealSeconds {
  explicit WaitRealSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  [[gnu::noinline]] void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
  double seconds;
};

struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  [[gnu::noinline]] void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
  std::function<bool()> predicate;
};

struct WaitUntilWoken {
  explicit WaitUntilWoken(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  [[gnu::noinline]] void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
  std::function<bool()> predicate;
};

struct WaitEndOfFrame {
  bool await_ready() const noexcept { return false; }
  [[gnu::noinline]] void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace kx
