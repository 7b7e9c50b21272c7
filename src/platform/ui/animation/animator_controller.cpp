/*
 * Turns the JSON description of an animation controller into one checked, read-only definition.
 * FromJson walks the document top down and hands tracks, key values and conditions to a small
 * parser that records where in the document it is, so a failure carries the path of the offending
 * value. The order of the sections matters: parameters and states are read first because the
 * default state and the transitions name them, and those names are resolved to list positions or
 * checked here. The first error ends the parse with null, so no caller sees a half-built
 * definition.
 */
#include "platform/ui/animation/animator_controller.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/templates/theme.h"

namespace kx::ui {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;
using LightJSON::JSONList;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes. It is applied to parameter types alone; property names,
// operators and keys are matched with their case.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Shares the caller's error string by reference and keeps the path to the value being read. Its
// reading methods return false once Fail has written the message, so callers just pass the false
// on and must not call Fail again, which would overwrite the more precise text.
struct Parser {
  std::string& error;
  std::vector<std::string> path;

  // Joins the open segments at the moment of the call: with "states", "0" and "duration" open, the
  // error begins "/states/0/duration: ". An empty path is shown as "/". It always returns false so
  // that a method can fail in one return statement.
  bool Fail(const std::string& message) {
    std::string p;
    for (const std::string& s : path) p += "/" + s;
    error = (p.empty() ? "/" : p) + ": " + message;
    return false;
  }

  // Adds a path segment for as long as the object lives. The destructor removes it on every early
  // return too, so the path stays in step with the nesting. Fail has to run while the scope is
  // still open, or the segment is lost from the message.
  struct Scope {
    Parser& p;
    Scope(Parser& parser, std::string segment) : p(parser) { p.path.push_back(std::move(segment)); }
    ~Scope() { p.path.pop_back(); }
  };

  // A missing value arrives as a null pointer and is reported like one of the wrong kind. The
  // output is left untouched on failure.
  bool Number(const JSONPtr& j, float& out) {
    if (!j || !j->IsNumber()) return Fail("expected a number");
    out = static_cast<float>(j->NumberValue());
    return true;
  }

  bool Property(const std::string& name, TrackProperty& out) {
    static const std::pair<const char*, TrackProperty> kProps[] = {
        {"alpha", TrackProperty::Alpha},       {"position", TrackProperty::Position},
        {"position.x", TrackProperty::PositionX}, {"position.y", TrackProperty::PositionY},
        {"scale", TrackProperty::Scale},       {"size", TrackProperty::Size},
        {"size.x", TrackProperty::SizeX},      {"size.y", TrackProperty::SizeY},
        {"color", TrackProperty::Color},       {"color.a", TrackProperty::ColorAlpha},
        {"active", TrackProperty::Active},     {"fill", TrackProperty::Fill},
        {"blocksRaycasts", TrackProperty::BlocksRaycasts},
    };
    for (const auto& [n, p] : kProps) {
      if (name == n) {
        out = p;
        return true;
      }
    }
    return Fail("unknown property '" + name + "'");
  }

  // The property decides which JSON shape is accepted and how many of the four slots are filled;
  // slots that are not used stay at zero. Flags are stored as 1 or 0 in the first slot.
  bool Value(const JSONPtr& j, TrackProperty property, TrackValue& out) {
    switch (property) {
      case TrackProperty::Active:
      case TrackProperty::BlocksRaycasts:
        if (!j || !j->IsBool()) return Fail("expected true or false");
        out.v[0] = j->BoolValue() ? 1.0f : 0.0f;
        return true;
      case TrackProperty::Position:
      case TrackProperty::Size:
      case TrackProperty::Scale:
        // Must come before the array check, which would reject a plain number. A scale of 1.5
        // becomes 1.5 in both slots, while position and size still demand a pair.
        if (j && j->IsNumber() && property == TrackProperty::Scale) {
          out.v[0] = out.v[1] = static_cast<float>(j->NumberValue());
          return true;
        }
        // The size is tested before the elements are indexed, and each element for null before its
        // kind is asked.
        if (!j || !j->IsArray() || j->Elements().size() != 2 || !j->Elements()[0] || !j->Elements()[1] ||
            !j->Elements()[0]->IsNumber() || !j->Elements()[1]->IsNumber())
          return Fail("expected [x, y]");
        out.v[0] = static_cast<float>(j->Elements()[0]->NumberValue());
        out.v[1] = static_cast<float>(j->Elements()[1]->NumberValue());
        return true;
      case TrackProperty::Color: {
        if (!j || !j->IsString()) return Fail("expected a colour (\"#rrggbbaa\" or a palette name)");
        const std::string& text = j->StringValue();
        // Palette names are resolved while parsing and only the resulting four components are
        // kept, so the finished track no longer knows which name it came from.
        std::optional<Color> c = text.starts_with('#') ? Color::FromHex(text) : Theme::FindColor(text);
        if (!c) return Fail("unknown colour '" + text + "'");
        out.v[0] = c->r;
        out.v[1] = c->g;
        out.v[2] = c->b;
        out.v[3] = c->a;
        return true;
      }
      // The remaining properties take one number in the first slot. No range is enforced, so an
      // alpha of 2 passes through as it is.
      default:
        return Number(j, out.v[0]);
    }
  }

  // Fills a freshly constructed track; keys are appended, so one that already holds keys would
  // keep them. The property has to be read before the keys, because it determines how each key's
  // value is parsed.
  bool Track(const JSONPtr& j, AnimationTrack& track) {
    if (!j || !j->IsObject()) return Fail("expected a track object");
    for (const auto& [key, value] : j->Children()) {
      // Unknown keys are errors so that a misspelling does not silently drop a setting. Keys
      // starting with an underscore are accepted and ignored, which leaves room for notes in the
      // JSON.
      if (key != "path" && key != "property" && key != "keys" && !key.starts_with('_')) {
        Scope s(*this, key);
        return Fail("unknown track key");
      }
    }
    if (JSONPtr p = j->GetField("path")) {
      Scope s(*this, "path");
      if (!p->IsString()) return Fail("expected an element path");
      track.path = p->StringValue();
    }
    {
      // Opened before the lookup so that a missing property is also reported under "property".
      Scope s(*this, "property");
      JSONPtr p = j->GetField("property");
      if (!p || !p->IsString()) return Fail("expected a property name");
      if (!Property(p->StringValue(), track.property)) return false;
    }
    Scope s(*this, "keys");
    JSONPtr keys = j->GetField("keys");
    if (!keys || !keys->IsArray() || keys->Elements().empty()) return Fail("expected a non-empty array of keys");
    // Lies below every allowed time, so the first key is bound only by the test against zero.
    float previous = -1;
    for (size_t i = 0; i < keys->Elements().size(); ++i) {
      Scope k(*this, std::to_string(i));
      const JSONPtr& key = keys->Elements()[i];
      if (!key || !key->IsArray() || key->Elements().size() < 2 || key->Elements().size() > 3)
        return Fail("expected [time, value] or [time, value, easing]");
      Keyframe frame;
      if (!Number(key->Elements()[0], frame.time)) return false;
      // Equal times pass: 0, 0.5, 0.5 is accepted, while 0, 0.5, 0.2 fails at the third key.
      // FromJson relies on this order when it takes the last key as the latest one.
      if (frame.time < 0 || frame.time < previous) return Fail("key times must grow from 0");
      previous = frame.time;
      if (!Value(key->Elements()[1], track.property, frame.value)) return false;
      // Without a third element the key keeps the linear easing it was constructed with.
      if (key->Elements().size() == 3) {
        const JSONPtr& e = key->Elements()[2];
        if (!e || !e->IsString()) return Fail("expected an easing name");
        std::optional<Ease> ease = EaseFromName(e->StringValue());
        if (!ease) return Fail("unknown easing '" + e->StringValue() + "'");
        frame.ease = *ease;
      }
      track.keys.push_back(frame);
    }
    return true;
  }

  // Needs the controller's parameters to be complete, since the declared type decides which
  // operators are legal. For an int parameter "Step", ["Step", ">", 2] yields Greater with
  // threshold 2, while ["Step", "true"] is refused.
  bool Condition(const JSONPtr& j, const AnimatorController& c, AnimatorCondition& out) {
    if (!j || !j->IsArray() || j->Elements().empty() || j->Elements().size() > 3)
      return Fail("expected [parameter, op] or [parameter, op, value]");
    const JSONList& e = j->Elements();
    if (!e[0] || !e[0]->IsString()) return Fail("expected a parameter name");
    out.parameter = e[0]->StringValue();
    const int index = c.FindParameter(out.parameter);
    if (index < 0) return Fail("unknown parameter '" + out.parameter + "'");
    const ParameterType type = c.parameters[static_cast<size_t>(index)].type;
    // Stands in when only a name is given. The type check below still applies, so a bool parameter
    // named alone is an error and not a test for true.
    std::string op = "trigger";
    if (e.size() >= 2) {
      if (!e[1] || !e[1]->IsString()) return Fail("expected an operator");
      op = e[1]->StringValue();
    }
    if (op == "true" || op == "false") {
      if (type != ParameterType::Bool) return Fail("'" + op + "' needs a bool parameter");
      out.op = op == "true" ? ConditionOp::IfTrue : ConditionOp::IfFalse;
      return true;
    }
    if (op == "trigger") {
      if (type != ParameterType::Trigger) return Fail("'trigger' needs a trigger parameter");
      out.op = ConditionOp::Trigger;
      return true;
    }
    static const std::pair<const char*, ConditionOp> kOps[] = {
        {">", ConditionOp::Greater}, {"<", ConditionOp::Less}, {"==", ConditionOp::Equals}, {"!=", ConditionOp::NotEqual}};
    for (const auto& [name, value] : kOps) {
      if (op == name) {
        if (type != ParameterType::Int && type != ParameterType::Float)
          return Fail("'" + op + "' needs an int or float parameter");
        // Guards the access to the third element on the next lines. The threshold is stored as a
        // float for int parameters too.
        if (e.size() != 3) return Fail("'" + op + "' needs a value");
        out.op = value;
        return Number(e[2], out.threshold);
      }
    }
    return Fail("unknown operator '" + op + "'");
  }
};

}  // namespace

// Gives the position that defaultState and the transitions store, so the list must not be
// reordered once those are set. The match is exact, and -1 means not found. The parser also calls
// it on the partly filled list to detect duplicates.
int AnimatorController::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view parameterName) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

// The error string is written only on failure, so callers should judge success by the returned
// pointer and not by the text.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const JSONPtr& json, std::string name,
                                                                       std::string& error) {
  Parser p{error, {}};
  if (!json || !json->IsObject()) {
    p.Fail("expected an animation controller object");
    return nullptr;
  }
  auto c = std::make_shared<AnimatorController>();
  c->name = std::move(name);
  for (const auto& [key, value] : json->Children()) {
    if (key != "parameters" && key != "states" && key != "transitions" && key != "defaultState" &&
        !key.starts_with('_')) {
      Parser::Scope s(p, key);
      p.Fail("unknown key");
      return nullptr;
    }
  }

  if (JSONPtr params = json->GetField("parameters")) {
    Parser::Scope s(p, "parameters");
    if (!params->IsArray()) {
      p.Fail("expected an array");
      return nullptr;
    }
    for (size_t i = 0; i < params->Elements().size(); ++i) {
      Parser::Scope k(p, std::to_string(i));
      const JSONPtr& j = params->Elements()[i];
      if (!j || !j->IsObject() || !j->GetField("name") || !j->GetField("name")->IsString()) {
        p.Fail("expected {\"name\": ..., \"type\": ...}");
        return nullptr;
      }
      AnimatorParameter param;
      param.name = j->GetField("name")->StringValue();
      // A parameter that gives no type is a bool.
      const std::string type = Lower(j->GetFieldAsString("type", "bool"));
      if (type == "bool") {
        param.type = ParameterType::Bool;
      } else if (type == "int") {
        param.type = ParameterType::Int;
      } else if (type == "float") {
        param.type = ParameterType::Float;
      } else if (type == "trigger") {
        param.type = ParameterType::Trigger;
      } else {
        Parser::Scope t(p, "type");
        p.Fail("unknown parameter type '" + type + "'");
        return nullptr;
      }
      // A trigger accepts no default: it matches neither branch below and ends in the error.
      if (JSONPtr d = j->GetField("default")) {
        Parser::Scope t(p, "default");
        if (param.type == ParameterType::Bool && d->IsBool()) {
          param.defaultBool = d->BoolValue();
        } else if ((param.type == ParameterType::Int || param.type == ParameterType::Float) && d->IsNumber()) {
          // Both number fields are filled whichever of the two types was declared. A default of
          // 2.7 gives 2 in the int field, as the cast cuts towards zero, and 2.7 in the float
          // field.
          param.defaultInt = static_cast<int>(d->NumberValue());
          param.defaultFloat = static_cast<float>(d->NumberValue());
        } else {
          p.Fail("default of the wrong kind");
          return nullptr;
        }
      }
      // Has to run before the parameter is added, or it would find itself. Lookups return the
      // first match, so a second entry of the same name could never be reached.
      if (c->FindParameter(param.name) >= 0) {
        p.Fail("parameter '" + param.name + "' declared twice");
        return nullptr;
      }
      c->parameters.push_back(param);
    }
  }

  {
    // At least one state is required, which makes index 0, the initial defaultState, valid even
    // when the document names no default.
    Parser::Scope s(p, "states");
    JSONPtr states = json->GetField("states");
    if (!states || !states->IsArray() || states->Elements().empty()) {
      p.Fail("expected a non-empty array of states");
      return nullptr;
    }
    for (size_t i = 0; i < states->Elements().size(); ++i) {
      Parser::Scope k(p, std::to_string(i));
      const JSONPtr& j = states->Elements()[i];
      if (!j || !j->IsObject() || !j->GetField("name") || !j->GetField("name")->IsString()) {
        p.Fail("expected a state with a name");
        return nullptr;
      }
      for (const auto& [key, value] : j->Children()) {
        if (key != "name" && key != "duration" && key != "loop" && key != "speed" && key != "tracks" &&
            !key.starts_with('_')) {
          Parser::Scope t(p, key);
          p.Fail("unknown state key");
          return nullptr;
        }
      }
      AnimatorState state;
      state.name = j->GetField("name")->StringValue();
      if (c->FindState(state.name) >= 0) {
        p.Fail("state '" + state.name + "' declared twice");
        return nullptr;
      }
      state.loop = j->GetFieldAsBool("loop", false);
      state.speed = static_cast<float>(j->GetFieldAsNumber("speed", 1));
      if (JSONPtr tracks = j->GetField("tracks")) {
        Parser::Scope t(p, "tracks");
        if (!tracks->IsArray()) {
          p.Fail("expected an array");
          return nullptr;
        }
        for (size_t ti = 0; ti < tracks->Elements().size(); ++ti) {
          Parser::Scope tk(p, std::to_string(ti));
          AnimationTrack track;
          // Track has already written the message with its full path, such as
          // "/states/1/tracks/0/keys/2", so only null is returned here.
          if (!p.Track(tracks->Elements()[ti], track)) return nullptr;
          state.tracks.push_back(std::move(track));
        }
      }
      float last = 0;
      // Reading the last key is valid because Track refuses an empty key list, and it is the
      // latest because the times never decrease. Tracks ending at 0.25 and 0.4 give a duration of
      // 0.4; a state without tracks gets 0.
      for (const AnimationTrack& t : state.tracks) last = std::max(last, t.keys.back().time);
      state.duration = last;
      // An explicit duration replaces the derived one even when it is shorter: 0.1 wins over keys
      // that run to 0.4.
      if (JSONPtr d = j->GetField("duration")) {
        Parser::Scope t(p, "duration");
        if (!d->IsNumber() || d->NumberValue() < 0) {
          p.Fail("expected a duration in seconds");
          return nullptr;
        }
        state.duration = static_cast<float>(d->NumberValue());
      }
      c->states.push_back(std::move(state));
    }
  }

  // Looked up after the states exist. When the key is absent, the first state listed stays the
  // default.
  if (JSONPtr d = json->GetField("defaultState")) {
    Parser::Scope s(p, "defaultState");
    if (!d->IsString() || c->FindState(d->StringValue()) < 0) {
      p.Fail("no state named " + (d->IsString() ? "'" + d->StringValue() + "'" : std::string("so")));
      return nullptr;
    }
    c->defaultState = c->FindState(d->StringValue());
  }

  if (JSONPtr transitions = json->GetField("transitions")) {
    Parser::Scope s(p, "transitions");
    if (!transitions->IsArray()) {
      p.Fail("expected an array");
      return nullptr;
    }
    for (size_t i = 0; i < transitions->Elements().size(); ++i) {
      Parser::Scope k(p, std::to_string(i));
      const JSONPtr& j = transitions->Elements()[i];
      if (!j || !j->IsObject()) {
        p.Fail("expected a transition object");
        return nullptr;
      }
      for (const auto& [key, value] : j->Children()) {
        if (key != "from" && key != "to" && key != "conditions" && key != "exitTime" && !key.starts_with('_')) {
          Parser::Scope t(p, key);
          p.Fail("unknown transition key");
          return nullptr;
        }
      }
      AnimatorTransition t;
      const std::string from = j->GetFieldAsString("from");
      // Tested before the lookup, so a state that is itself called "any" cannot be chosen as a
      // source by name.
      if (from == "any") {
        t.from = -1;
      } else {
        t.from = c->FindState(from);
        // FindState reports a miss with -1, the same number that marks a transition from any
        // state. Without this check a misspelled source would turn into a transition that applies
        // everywhere.
        if (t.from < 0) {
          Parser::Scope f(p, "from");
          p.Fail("no state named '" + from + "'");
          return nullptr;
        }
      }
      const std::string to = j->GetFieldAsString("to");
      t.to = c->FindState(to);
      if (t.to < 0) {
        Parser::Scope f(p, "to");
        p.Fail("no state named '" + to + "'");
        return nullptr;
      }
      // There is no upper limit: 2.5 is accepted and is meaningful for a looping state, whose
      // normalized time goes past 1 after the first round.
      if (JSONPtr e = j->GetField("exitTime")) {
        Parser::Scope f(p, "exitTime");
        if (!e->IsNumber() || e->NumberValue() < 0) {
          p.Fail("expected a share of the state's duration");
          return nullptr;
        }
        t.exitTime = static_cast<float>(e->NumberValue());
      }
      if (JSONPtr conds = j->GetField("conditions")) {
        Parser::Scope f(p, "conditions");
        if (!conds->IsArray()) {
          p.Fail("expected an array of conditions");
          return nullptr;
        }
        for (size_t ci = 0; ci < conds->Elements().size(); ++ci) {
          Parser::Scope cs(p, std::to_string(ci));
          AnimatorCondition cond;
          if (!p.Condition(conds->Elements()[ci], *c, cond)) return nullptr;
          t.conditions.push_back(cond);
        }
      }
      // Asks whether an exitTime was given, not whether it is non-zero, so 0 without conditions is
      // accepted. With neither, nothing would hold the transition back.
      if (!t.exitTime && t.conditions.empty()) {
        p.Fail("a transition needs conditions or an exitTime");
        return nullptr;
      }
      c->transitions.push_back(std::move(t));
    }
  }
  // The pointer becomes one to a const controller here, so the animators sharing it cannot change
  // it through that pointer.
  return c;
}

}  // namespace kx::ui
