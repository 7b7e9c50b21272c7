/*
 * Drives component coroutines from the frame loop. StartRoutineFor wraps a Routine in a shared
 * RoutineState and runs it to its first wait. Each wait records through SetWait what it needs on
 * that state, and RunRoutines later tests it and calls Resume. Nested routines share the state of
 * the outermost one, whose leaf field names the innermost coroutine to resume. Every ending goes
 * through StopState, which puts off destruction while the routine's own code is on the stack.
 */
#include "platform/engine/routine.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"
#include "platform/log/log.h"

namespace kx {

// --- coroutine plumbing ------------------------------------------------------

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // A nested routine hands control straight back to its caller. With A awaiting B, leaf goes from
  // A to B and back to A here, so A's next wait resumes A and not the finished B.
  if (p.continuation) {
    if (p.state) p.state->leaf = p.continuation;
    return p.continuation;
  }
  // The outermost routine has no caller: control returns to Resume, which then finds root.done().
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  promise_type& p = child.promise();
  // A child's promise starts without a state; unless it inherits the parent's, SetWait would
  // refuse its waits and it would stay suspended.
  p.state = parent.promise().state;
  p.continuation = parent;
  if (p.state) p.state->leaf = child;
  return child;
}

// The child's frame is still alive here, suspended at its end, so the stored exception can be read
// and thrown inside the caller.
void Routine::NestedAwaiter::await_resume() const {
  if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
}

// A routine that has stopped itself already reads as not running, although its body goes on to its
// next co_await.
bool RoutineHandle::running() const {
  auto state = state_.lock();
  return state && !state->finished && !state->stopRequested;
}

namespace detail {

void SetWait(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> predicate) {
  RoutineState* state = h.promise().state;
  if (!state) {
    log::Error("[Routine] co_await - a routine that was not started with StartRoutine waits; it will never resume");
    return;
  }
  const Clock& clock = state->engine->clock();
  // NaN or infinity would give a deadline that is never reached; as 0, the wait ends in the
  // routine step of the next frame.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  state->wait = kind;
  state->predicate = std::move(predicate);
  // RunRoutines compares both marks with the current frame and step, so that a routine is not
  // resumed again in the step in which it suspended.
  state->suspendFrame = clock.frameCount;
  state->suspendStep = state->engine->step_;
  switch (kind) {
    case WaitKind::Seconds:
      state->until = clock.time + seconds;
      break;
    case WaitKind::RealSeconds:
      state->until = clock.realtimeSinceStartup + seconds;
      break;
    default:
      state->until = 0;
      break;
  }
}

}  // namespace detail

void WaitFrame::await_suspend(Routine::Handle h) const { detail::SetWait(h, detail::WaitKind::Frame, 0, {}); }
void WaitSeconds::await_suspend(Routine::Handle h) const {
  detail::SetWait(h, detail::WaitKind::Seconds, seconds, {});
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
  detail::SetWait(h, detail::WaitKind::RealSeconds, seconds, {});
}
void WaitUntil::await_suspend(Routine::Handle h) {
  detail::SetWait(h, detail::WaitKind::Until, 0, std::move(predicate));
}
void WaitUntilWoken::await_suspend(Routine::Handle h) {
  detail::SetWait(h, detail::WaitKind::UntilWoken, 0, std::move(predicate));
}
void WaitEndOfFrame::await_suspend(Routine::Handle h) const {
  detail::SetWait(h, detail::WaitKind::EndOfFrame, 0, {});
}

// --- engine side -------------------------------------------------------------

RoutineHandle Engine::StartRoutineFor(Component* owner, Routine routine) {
  // On either early return the Routine parameter destroys the coroutine frame, with none of its
  // body run.
  if (!routine.valid()) return {};
  if (!owner->activeAndEnabled_ || owner->IsDestroying()) {
    log::Warning("[Routine] StartRoutine - " + detail::Describe(owner) +
                 " is not active and enabled; the routine is not started");
    return {};
  }
  auto state = std::make_shared<detail::RoutineState>();
  state->engine = this;
  state->owner = owner;
  state->id = nextRoutineId_++;
  state->leaf = routine.handle_;
  routine.handle_.promise().state = state.get();
  state->root = std::move(routine);
  // Listed and counted before the first run, so that code in the body that stops its owner's
  // routines finds this one as well.
  routines_.push_back(state);
  ++owner->routineCount_;
  Resume(state);
  // The routine may already have ended during Resume; the handle then simply reads as not running.
  return RoutineHandle(state);
}

void Engine::StopState(detail::RoutineState& state) {
  if (state.finished) return;
  if (state.running) {
    // Its frame is on the stack: Resume ends it when it next suspends.
    state.stopRequested = true;
    return;
  }
  // Marked first, so that a nested StopState call from a destructor returns at once and
  // routineCount_ drops only once per routine.
  state.finished = true;
  state.predicate = nullptr;
  if (state.owner) --state.owner->routineCount_;
  // Destroying the frames runs the locals' destructors, which may call back
  // into the engine; the state is already marked finished.
  Routine gone = std::move(state.root);
}

void Engine::StopRoutine(Component* owner, const RoutineHandle& handle) {
  auto state = handle.state_.lock();
  // An expired handle or one that belongs to another component is ignored.
  if (!state || state->owner != owner) return;
  StopState(*state);
}

void Engine::StopRoutinesOf(Component* owner) {
  if (owner->routineCount_ <= 0) return;
  // Stopping may start or stop others: walk by index, keep each alive.
  for (size_t i = 0; i < routines_.size() && owner->routineCount_ > 0; ++i) {
    // The copy keeps the state valid even if a destructor starts a routine and routines_
    // reallocates.
    std::shared_ptr<detail::RoutineState> state = routines_[i];
    if (state->owner == owner) StopState(*state);
  }
}

void Engine::Resume(const std::shared_ptr<detail::RoutineState>& state) {
  if (state->finished || state->stopRequested) return;
  // Cleared before resuming, because the body records its next wait during resume(); clearing
  // afterwards would erase it.
  state->wait = detail::WaitKind::None;
  state->predicate = nullptr;
  state->running = true;
  state->leaf.resume();
  state->running = false;
  // The root is still in place even if the body asked to stop, since StopState only sets a flag
  // while running is true.
  const Routine::Handle root = state->root.handle_;
  if (root.done()) {
    if (root.promise().exception) {
      try {
        std::rethrow_exception(root.promise().exception);
      } catch (const std::exception& e) {
        log::Error("[Routine] " + detail::Describe(state->owner) + " - ended by an exception: " + e.what());
      } catch (...) {
        log::Error("[Routine] " + detail::Describe(state->owner) + " - ended by a non-standard exception");
      }
    }
    state->stopRequested = false;
    StopState(*state);
  } else if (state->stopRequested) {
    state->stopRequested = false;
    StopState(*state);
  }
}

void Engine::RunRoutines(bool endOfFrame) {
  // Routines started during this pass land beyond count and are not visited; they have already run
  // to their first wait.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<detail::RoutineState> state = routines_[i];
    if (state->finished || state->running) continue;
    Component* owner = state->owner;
    // Routines of an inactive owner are passed over here, not ended.
    if (!owner->activeAndEnabled_ || owner->IsDestroying()) continue;
    bool ready = false;
    if (endOfFrame) {
      // A wait recorded during this same end-of-frame step has suspendStep equal to step_ and is
      // left for a later one.
      ready = state->wait == detail::WaitKind::EndOfFrame && state->suspendStep < step_;
    } else if (state->suspendFrame < clock_.frameCount) {
      // A small slack absorbs the rounding of summed frame durations.
      constexpr double kSlack = 1e-9;
      switch (state->wait) {
        case detail::WaitKind::Frame:
          ready = true;
          break;
        case detail::WaitKind::Seconds:
          // For example, a 0.5 s wait begun at time 2.0 has until = 2.5; a clock summed to
          // 2.4999999999 still counts as there, instead of costing another frame.
          ready = clock_.time + kSlack >= state->until;
          break;
        case detail::WaitKind::RealSeconds:
          ready = clock_.realtimeSinceStartup + kSlack >= state->until;
          break;
        case detail::WaitKind::Until:
        case detail::WaitKind::UntilWoken:
          try {
            // An empty predicate counts as true. One that throws ends the routine, and ready stays
            // false.
            ready = !state->predicate || state->predicate();
          } catch (const std::exception& e) {
            log::Error("[Routine] WaitUntil - the condition of " + detail::Describe(owner) + " threw: " + e.what());
            StopState(*state);
          } catch (...) {
            log::Error("[Routine] WaitUntil - the condition of " + detail::Describe(owner) +
                       " threw a non-standard exception");
            StopState(*state);
          }
          break;
        default:
          break;
      }
    }
    if (ready) Resume(state);
  }
  Compact();
}

}  // namespace kx
