/*
 * Forwards a component's routines, enabling and destruction to the engine, which it reaches
 * through its element. Calls that use engine() therefore need an element, while name, SetEnabled
 * and Destroy also cope without one.
 */
#include "platform/engine/component.h"

#include <limits>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"

namespace kx {

Component::~Component() = default;

double Component::IdleSeconds() const {
  constexpr uint8_t kBoth = kBaseUpdate | kBaseLateUpdate;
  // Both bits must be set for an infinite idle time; with just one of them the answer is 0.
  return (baseSteps_ & kBoth) == kBoth ? std::numeric_limits<double>::infinity() : 0.0;
}

Engine& Component::engine() const { return element_->engine(); }

const std::string& Component::name() const {
  static const std::string none;
  return element_ ? element_->name() : none;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the engine is told, so that a refresh reads the new state.
  enabled_ = enabled;
  if (element_) element_->engine().RefreshEnabled(this);
}

bool Component::IsDestroying() const {
  return destroyRequested_ || destroyed_ || (element_ && element_->IsDestroying());
}

void Component::Destroy(Component* component) {
  // Null, unattached or already requested components are ignored, so repeating the call does no
  // harm.
  if (!component || component->destroyRequested_ || component->destroyed_ || !component->element_) return;
  component->engine().QueueDestroy(component);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return engine().StartRoutineFor(this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) { engine().StopRoutine(this, handle); }

void Component::StopAllRoutines() { engine().StopRoutinesOf(this); }

}  // namespace kx
