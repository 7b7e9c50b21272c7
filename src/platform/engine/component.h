// Component: behaviour attached to an Element; every subsystem's managers,
// screens and widgets are components.
//
// Lifecycle (all on the frame thread; see engine.h for the frame order):
// - Awake():    once, inside AddComponent, whether or not the element is active.
// - OnEnable(): whenever the component becomes enabled while its element is
//               active in the hierarchy (first time: inside AddComponent,
//               right after Awake).
// - Start():    once, at the start step of the first frame that begins after
//               the component first became enabled and active (a component
//               added before or during frame N starts at the top of frame
//               N+1), before its first Update. A component added during a
//               start step starts in that same step.
// - Update() / LateUpdate(): every frame while started, enabled, active in
//               the hierarchy and not being destroyed.
// - OnDisable(): when it stops being enabled-and-active (SetEnabled(false),
//               deactivation of its element or any ancestor, destruction).
//               Its routines are stopped first.
// - OnDestroy(): once, at the end of the frame of Element::Destroy or
//               Component::Destroy (after OnDisable when it was enabled);
//               then its tracked subscriptions end and WeakRefs read null.
// - OnApplicationPause(paused) / OnApplicationQuit(): see Engine.
// An exception escaping a callback is logged with the component's type and
// element path; the frame goes on.
#pragma once

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/weak_ref.h"

namespace kx {

class Element;
class Engine;

class Component : public Object {
 public:
  ~Component() override;

  Element* element() const { return element_; }
  Engine& engine() const;
  // The element's name (for log lines).
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, element active in hierarchy, and OnEnable has run.
  bool isActiveAndEnabled() const { return activeAndEnabled_; }
  // True from Destroy (of it or of an element above it) until it is gone.
  bool IsDestroying() const;

  // Deferred to the end of the frame; null-safe; repeated calls are ignored.
  static void Destroy(Component* component);

  // Runs `routine` at once up to its first co_await. Returns an empty handle
  // (and logs a warning) when this component is not active and enabled or
  // is being destroyed: the routine is then destroyed unrun.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Keeps `subscription` until this component is destroyed.
  void Track(Subscription subscription) { subscriptions_.Track(std::move(subscription)); }
  SubscriptionBag& subscriptions() { return subscriptions_; }

  // Real seconds this component can go without a frame: its Update and
  // LateUpdate would change nothing before then, and whatever else wakes it
  // (another thread's hand-over, input) wakes the frame loop too. 0: the
  // next frame. A component that keeps the base Update and LateUpdate never
  // needs one; one that overrides them needs every frame unless it says
  // otherwise here. Frame thread; called between frames, so keep it cheap.
  virtual double IdleSeconds() const;

  // Shortcuts to the element's lookups.
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // For an IdleSeconds that speaks for one frame step only: whether the
  // other one is still the base (known after the first frame it ran).
  bool keepsBaseUpdate() const { return (baseSteps_ & kBaseUpdate) != 0; }
  bool keepsBaseLateUpdate() const { return (baseSteps_ & kBaseLateUpdate) != 0; }

  virtual void Update() { baseSteps_ |= kBaseUpdate; }
  virtual void LateUpdate() { baseSteps_ |= kBaseLateUpdate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationQuit() {}

 private:
  friend class Element;
  friend class Engine;

  // Which of Update and LateUpdate were seen to be the base ones (empty).
  static constexpr uint8_t kBaseUpdate = 1;
  static constexpr uint8_t kBaseLateUpdate = 2;
  uint8_t baseSteps_ = 0;

  Element* element_ = nullptr;
  bool enabled_ = true;
  bool activeAndEnabled_ = false;  // OnEnable ran, OnDisable not yet
  bool started_ = false;
  bool pendingStart_ = false;
  bool destroyRequested_ = false;
  bool destroyed_ = false;  // OnDestroy ran (or is running)
  size_t registryIndex_ = 0;
  int routineCount_ = 0;  // live routines owned, to skip scans
  SubscriptionBag subscriptions_;
};

}  // namespace kx
