/*
 * Stamps each press with the current engine's id and frame count. WentDown() compares that stamp
 * with the present, so nothing has to be reset: it goes stale once the frame count moves on or
 * another engine becomes current.
 */
#include "platform/ui/input/back_key.h"

#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace kx::ui {
namespace {

struct State {
  int64_t engineId = -1;
  int64_t frame = -1;
};

State& state() {
  static State s;
  return s;
}

int64_t CurrentEngineId() {
  Engine* engine = Engine::Current();
  return engine ? engine->id() : -1;
}

}  // namespace

void BackKey::Press() {
  // Stamped before the event is raised, so with an engine current a listener that asks WentDown()
  // already reads true.
  state().engineId = CurrentEngineId();
  state().frame = Time::frameCount();
  OnPressed().Raise();
}

bool BackKey::WentDown() {
  const State& s = state();
  return s.engineId == CurrentEngineId() && s.engineId != -1 && s.frame == Time::frameCount();
}

Event<>& BackKey::OnPressed() {
  static Event<> event;
  return event;
}

}  // namespace kx::ui
