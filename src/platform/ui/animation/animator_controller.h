// The definition an Animator plays: parameters, states with keyed tracks,
// and transitions between states. Designers write them as JSON (inline in a
// template or in assets/layouts/animators/<name>.json); one parsed
// definition is shared by every animator using it.
//
//   {
//     "parameters": [ {"name": "FadeIn", "type": "bool"},
//                     {"name": "PopupIn", "type": "trigger"},
//                     {"name": "Step", "type": "int", "default": 0} ],
//     "defaultState": "Fade_Idle",
//     "states": [
//       {"name": "Fade_Idle", "tracks": [
//          {"path": "", "property": "alpha", "keys": [[0, 0]]},
//          {"path": "", "property": "active", "keys": [[0, false]]} ]},
//       {"name": "Fade_In", "duration": 0.25, "tracks": [
//          {"property": "alpha", "keys": [[0.25, 1, "quadOut"]]} ]},
//       {"name": "Fade_Visible", "loop": true}
//     ],
//     "transitions": [
//       {"from": "Fade_Idle", "to": "Fade_In", "conditions": [["FadeIn", "true"]]},
//       {"from": "Fade_In", "to": "Fade_Visible", "exitTime": 1},
//       {"from": "any", "to": "Fade_Out", "conditions": [["FadeIn", "false"]]}
//     ]
//   }
//
// Tracks: `path` names the animated element below the animator's element
// ("" = itself); `property` is one of
//   alpha            the element's CanvasGroup alpha (added when missing)
//   position         anchoredPosition ([x, y]); position.x, position.y
//   scale            localScale ([x, y] or one number for both)
//   size             sizeDelta ([x, y]); size.x, size.y
//   color            the Graphic's colour ("#rrggbbaa" or a palette name)
//   color.a          the Graphic's alpha
//   active           the element's active flag (true / false; steps)
//   fill             an Image's fillAmount
//   blocksRaycasts   the element's CanvasGroup blocksRaycasts (true / false;
//                    steps), so a faded-out layer stops catching touches
// Keys are [time, value] or [time, value, easing] (the easing of the segment
// ending at that key; easing names in easing.h). A track whose first key is
// later than 0 starts from the value the property has when the state is
// entered, so states blend from wherever the previous one left off.
//
// A state lasts `duration` seconds (default: its last key). Looping states
// repeat their tracks. Transitions: all conditions must hold; with exitTime
// the transition also waits until the state's normalized time reaches it
// (1 = the end). Conditions: [param, op] or [param, op, value] with ops
// "true", "false" (bools), "trigger" (consumes the trigger), ">", "<", "==",
// "!=" (ints and floats); a trigger parameter alone ["PopupIn"] means
// "trigger". "from": "any" transitions are tried first, from every state but
// their target.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.h"
#include "platform/ui/animation/easing.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {

enum class ParameterType : int32_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Bool;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class TrackProperty : int32_t {
  Alpha,
  Position,
  PositionX,
  PositionY,
  Scale,
  Size,
  SizeX,
  SizeY,
  Color,
  ColorAlpha,
  Active,
  Fill,
  BlocksRaycasts,
};

// Up to four numbers: enough for a colour, a point or a scalar.
struct TrackValue {
  float v[4] = {0, 0, 0, 0};
};

struct Keyframe {
  float time = 0;
  TrackValue value;
  Ease ease = Ease::Linear;
};

struct AnimationTrack {
  std::string path;
  TrackProperty property = TrackProperty::Alpha;
  std::vector<Keyframe> keys;  // by time
};

struct AnimatorState {
  std::string name;
  float duration = 0;
  bool loop = false;
  float speed = 1;
  std::vector<AnimationTrack> tracks;
};

enum class ConditionOp : int32_t { IfTrue, IfFalse, Trigger, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  std::string parameter;
  ConditionOp op = ConditionOp::IfTrue;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  // state index; -1 = any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  std::optional<float> exitTime;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;

  int FindState(std::string_view stateName) const;
  int FindParameter(std::string_view parameterName) const;

  // Parses a definition. On failure returns null and sets `error` to
  // "<json path>: <what is wrong>".
  static std::shared_ptr<const AnimatorController> FromJson(const LightJSON::JSONPtr& json, std::string name,
                                                            std::string& error);
};
using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

}  // namespace kx::ui
