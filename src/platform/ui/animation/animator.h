// Animator: plays an AnimatorController on its element. The logic talks to
// it only through parameters and state names:
//
//   overlay->SetBool("ShowTransition", true);
//   if (overlay->IsInState("Transition_Wait")) SwitchScreens();
//   item->ResetTrigger("Normal"); item->SetTrigger("Highlighted");
//
// It advances in LateUpdate, after every Update of the frame, so parameters
// set in an Update are seen in the same frame: per frame it moves the state
// time by deltaTime × speed (unscaled time with updateMode UnscaledTime),
// follows the transitions whose conditions hold (several in one frame when
// states last no time), and then applies the current state's tracks.
//
// Disabling the animator (or hiding its element) returns it to the default
// state with default parameters unless keepStateOnDisable, so a pooled
// element comes back fresh.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/ui/animation/animator_controller.h"

namespace kx::ui {

enum class AnimatorUpdateMode : int32_t { Normal = 0, UnscaledTime = 2 };

class Animator : public Component {
 public:
  const AnimatorControllerPtr& controller() const { return controller_; }
  // No frame is needed without a controller, or once the current state has
  // settled (its tracks are past their last keys; a looping state after its
  // first round only when it holds one value) and no transition is on its
  // way. Changing a parameter or calling Play is done in a frame anyway.
  double IdleSeconds() const override;
  // Starts the default state with default parameters.
  void SetController(AnimatorControllerPtr controller);

  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  bool keepStateOnDisable = false;

  // A controller is set and the element is active: parameters and states
  // can be used.
  bool isInitialized() const;
  bool HasState(std::string_view stateName) const;
  bool HasParameter(std::string_view parameterName) const;

  // Unknown names log a warning once per name and change nothing.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  bool GetBool(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;

  // Empty without a controller.
  const std::string& currentStateName() const;
  bool IsInState(std::string_view stateName) const;
  // Seconds in the current state and the same as a share of its duration
  // (1 at the end; above 1 in looping states after the first round).
  float currentStateTime() const { return time_; }
  float currentStateNormalizedTime() const;

  // Nothing left to play: the current state has run its first round and no
  // transition is due. A looping state counts as at rest after one round,
  // since it repeats until the logic changes a parameter.
  bool isAtRest() const;

  // Jumps to a state (at a share of its duration), applying it at once.
  void Play(std::string_view stateName, float normalizedTime = 0);
  // Advances by `seconds` now (tests and editors; the frame loop calls it
  // with the frame's time).
  void Advance(float seconds);

  // Raised with the name of every state entered.
  Event<const std::string&> OnStateEntered;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  struct Param {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Binding {
    Element* target = nullptr;  // resolved per state entry
    TrackValue start;
  };
  void ResetToDefaults();
  void Enter(int state, float time);
  const AnimatorTransition* DueTransition() const;
  bool TryTransition();
  bool TransitionWaiting() const;
  bool ConditionsHold(const AnimatorTransition& transition) const;
  void ConsumeTriggers(const AnimatorTransition& transition);
  void Apply();
  Param* FindParam(std::string_view name, ParameterType type, const char* what);
  const Param* FindParam(std::string_view name, ParameterType type) const;
  void WarnOnce(const std::string& line) const;

  AnimatorControllerPtr controller_;
  std::vector<Param> params_;
  std::vector<Binding> bindings_;
  int state_ = -1;
  float time_ = 0;
  mutable std::vector<std::string> warned_;
};

}  // namespace kx::ui
