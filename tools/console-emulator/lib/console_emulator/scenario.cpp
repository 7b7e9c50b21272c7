/*
 * Turns a JSON scenario into a Scenario value, or into one error text that names the first problem
 * and where it sits. Control runs from file to text to top-level members to step lists to single
 * steps, and one table of step kinds decides which members each step may carry. Unknown names are
 * refused at every level read here, so a misspelt member can't silently leave a default in force.
 * The console block is tried on a throwaway identity while parsing, and the same function then
 * serves to fill a real one.
 */
#include "console_emulator/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace kx::console_emulator {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

struct KindInfo {
  StepKind kind;
  std::set<std::string> members;  // allowed beside the common ones
};

// The one place that ties a step's file name to its StepKind and extra members. ParseStep looks
// kinds up by name and StepKindName searches the other way, so a StepKind without a row can't be
// written in a file and prints as "?".
const std::map<std::string, KindInfo>& Kinds() {
  static const std::map<std::string, KindInfo> kinds = {
      {"handshake", {StepKind::Handshake, {"timeout", "answer"}}},
      {"awaitHello", {StepKind::AwaitHello, {"timeout"}}},
      {"send", {StepKind::Send, {"message"}}},
      {"sendText", {StepKind::SendText, {"text"}}},
      {"motion", {StepKind::Motion, {"seconds"}}},
      {"motionStart", {StepKind::MotionStart, {}}},
      {"motionStop", {StepKind::MotionStop, {}}},
      {"wait", {StepKind::Wait, {"seconds"}}},
      {"waitFor", {StepKind::WaitFor, {"class", "timeout"}}},
      {"waitClose", {StepKind::WaitClose, {"timeout"}}},
      {"close", {StepKind::Close, {"code", "reason"}}},
      {"stopPong", {StepKind::StopPong, {"seconds"}}},
      {"resumePong", {StepKind::ResumePong, {}}},
      {"refuseScoring", {StepKind::RefuseScoring, {}}},
      {"end", {StepKind::End, {}}},
  };
  return kinds;
}

const std::set<std::string> kCommonMembers = {"step", "label", "delay", "at", "comment"};
// Only the names inside "answer" are checked against this set; parsing doesn't look at the types
// of their values.
const std::set<std::string> kAnswerMembers = {"protocolVersion", "kxVersion", "titleID",
                                              "phoneID",         "platformName", "consoleName"};

// Scenario numbers are doubles; a cast of one beyond int's range is undefined.
int ClampToInt(double value) {
  // std::clamp would pass NaN through, so non-finite input becomes 0 first. Otherwise 2.9 gives 2
  // and 3e9 gives 2147483647.
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// A missing member counts as success and leaves *out untouched, which is how Step's defaults
// survive: without "timeout", timeoutSeconds stays 10. *error is written only when the result is
// false.
bool ReadSeconds(const JSON& object, const char* name, double* out, std::string* error) {
  JSONPtr value = object.GetField(name);
  if (!value) return true;
  // The type test must come first, as it guards NumberValue. NaN needs the finite test because NaN
  // < 0 is false.
  if (!value->IsNumber() || !std::isfinite(value->NumberValue()) || value->NumberValue() < 0) {
    *error = std::string("\"") + name + "\" must be a number of seconds, 0 or more";
    return false;
  }
  *out = value->NumberValue();
  return true;
}

// Same contract as ReadSeconds: absent keeps the old value. An empty text is accepted here, so a
// caller that can't use one must test for it.
bool ReadText(const JSON& object, const char* name, std::string* out, std::string* error) {
  JSONPtr value = object.GetField(name);
  if (!value) return true;
  if (!value->IsString()) {
    *error = std::string("\"") + name + "\" must be a text";
    return false;
  }
  *out = value->StringValue();
  return true;
}

// Works in stages: find the kind, check member names, read the plain values, then apply the kind's
// own demands. On failure *error holds the problem without its position, which ParseSteps adds.
std::optional<Step> ParseStep(const JSONPtr& json, std::string* error) {
  if (!json || !json->IsObject()) {
    *error = "a step must be an object";
    return std::nullopt;
  }
  JSONPtr kindValue = json->GetField("step");
  if (!kindValue || !kindValue->IsString()) {
    *error = "a step needs \"step\": the kind of step";
    return std::nullopt;
  }
  auto kind = Kinds().find(kindValue->StringValue());
  if (kind == Kinds().end()) {
    *error = "unknown step \"" + kindValue->StringValue() + "\"";
    return std::nullopt;
  }
  // Checking names first lets the reads below try every plain member whatever the kind. A "wait"
  // with "timeout" stops here, so it never reaches the read of timeoutSeconds.
  for (const auto& [name, value] : json->Children()) {
    if (!kCommonMembers.count(name) && !kind->second.members.count(name)) {
      *error = "step \"" + kind->first + "\" has no member \"" + name + "\"";
      return std::nullopt;
    }
  }
  Step step;
  step.kind = kind->second.kind;
  // The chain stops at the first failed read, so *error keeps the first problem.
  if (!ReadText(*json, "label", &step.label, error) || !ReadSeconds(*json, "delay", &step.delaySeconds, error) ||
      !ReadSeconds(*json, "seconds", &step.seconds, error) ||
      !ReadSeconds(*json, "timeout", &step.timeoutSeconds, error) ||
      !ReadText(*json, "class", &step.className, error) || !ReadText(*json, "text", &step.text, error) ||
      !ReadText(*json, "reason", &step.closeReason, error)) {
    return std::nullopt;
  }
  // atSeconds stays -1 when "at" is absent, so "at": 0 remains a real time. A file can't write the
  // -1 marker itself, since ReadSeconds refuses negatives.
  if (json->HasField("at")) {
    double at = 0;
    if (!ReadSeconds(*json, "at", &at, error)) return std::nullopt;
    step.atSeconds = at;
  }
  switch (step.kind) {
    case StepKind::Send: {
      JSONPtr message = json->GetField("message");
      // A missing message, a non-object and a missing "__class" all end as a null cls, so one test
      // and one error cover them.
      JSONPtr cls = message && message->IsObject() ? message->GetField("__class") : nullptr;
      if (!cls || !cls->IsString() || cls->StringValue().empty()) {
        *error = "step \"send\" needs \"message\": an object with a \"__class\" text";
        return std::nullopt;
      }
      step.message = message;
      break;
    }
    case StepKind::SendText:
      // Tests for presence, not content: an empty text is a frame that can be sent.
      if (!json->HasField("text")) {
        *error = "step \"sendText\" needs \"text\"";
        return std::nullopt;
      }
      break;
    case StepKind::WaitFor:
      // Missing and empty are both refused, unlike "sendText", because an empty class names
      // nothing to wait for.
      if (step.className.empty()) {
        *error = "step \"waitFor\" needs \"class\": the phone message class to wait for";
        return std::nullopt;
      }
      break;
    case StepKind::Motion:
    case StepKind::Wait:
      // Without this test the default of 0 would make the step pass with no duration. "stopPong"
      // isn't held to it, since 0 has a meaning there.
      if (!json->HasField("seconds")) {
        *error = "step \"" + kind->first + "\" needs \"seconds\"";
        return std::nullopt;
      }
      break;
    case StepKind::Close: {
      JSONPtr code = json->GetField("code");
      if (code) {
        // A value that isn't a number becomes -1 and fails the range test. 1000.5 and NaN both
        // differ from their floor, so the cast below only sees whole numbers from 1000 to 4999.
        double c = code->IsNumber() ? code->NumberValue() : -1;
        // 1000-4999 minus the codes that never travel in a close frame.
        if (c != std::floor(c) || c < 1000 || c > 4999 || c == 1004 || c == 1005 || c == 1006 || c == 1015) {
          *error = "\"code\" must be a close status that can be sent (1000-4999 but 1004-1006 and 1015)";
          return std::nullopt;
        }
        step.closeCode = static_cast<int>(c);
      }
      break;
    }
    case StepKind::Handshake: {
      JSONPtr answer = json->GetField("answer");
      if (answer) {
        if (!answer->IsObject()) {
          *error = "\"answer\" must be an object";
          return std::nullopt;
        }
        for (const auto& [name, value] : answer->Children()) {
          if (!kAnswerMembers.count(name)) {
            *error = "\"answer\" has no member \"" + name + "\"";
            return std::nullopt;
          }
        }
        step.answer = answer;
      }
      break;
    }
    default:
      break;
  }
  return step;
}

// All or nothing: one bad step discards the list. json must not be null. With where "phones[1]", a
// fault in the third step is reported as "phones[1][2]: ...". An empty array is valid and gives an
// empty list.
std::optional<std::vector<Step>> ParseSteps(const JSONPtr& json, const std::string& where, std::string* error) {
  if (!json->IsArray()) {
    *error = where + " must be an array of steps";
    return std::nullopt;
  }
  std::vector<Step> steps;
  for (size_t i = 0; i < json->Elements().size(); ++i) {
    std::string problem;
    auto step = ParseStep(json->Elements()[i], &problem);
    if (!step) {
      *error = where + "[" + std::to_string(i) + "]: " + problem;
      return std::nullopt;
    }
    steps.push_back(std::move(*step));
  }
  return steps;
}

std::vector<Step> HandshakeOnly() {
  Step handshake;
  handshake.kind = StepKind::Handshake;
  return {handshake};
}

}  // namespace

// The pointer refers to a key of the static table, so it stays valid after the call.
const char* StepKindName(StepKind kind) {
  for (const auto& [name, info] : Kinds()) {
    if (info.kind == kind) return name.c_str();
  }
  return "?";
}

// With two lists in phones, indexes 0 and 1 use their own and index 2 falls back to steps. An
// empty list still counts as a phone's own. The reference lives as long as the Scenario.
const std::vector<Step>& Scenario::StepsFor(size_t phoneIndex) const {
  if (phoneIndex < phones.size()) return phones[phoneIndex];
  return steps;
}

Scenario DefaultScenario() {
  Scenario scenario;
  scenario.name = "handshake only";
  scenario.steps = HandshakeOnly();
  return scenario;
}

std::optional<Scenario> ParseScenario(std::string_view text, std::string* error) {
  JSONPtr json = JSON::TryParse(text);
  if (!json || !json->IsObject()) {
    *error = "the scenario is not a JSON object";
    return std::nullopt;
  }
  static const std::set<std::string> topMembers = {"name", "description", "console", "endAfterPhones", "steps",
                                                   "phones", "comment"};
  for (const auto& [name, value] : json->Children()) {
    if (!topMembers.count(name)) {
      *error = "the scenario has no member \"" + name + "\"";
      return std::nullopt;
    }
  }
  Scenario scenario;
  if (!ReadText(*json, "name", &scenario.name, error) || !ReadText(*json, "description", &scenario.description, error)) {
    return std::nullopt;
  }
  if (JSONPtr end = json->GetField("endAfterPhones")) {
    // The floor test refuses 1.5; a whole number too large for int is clamped, not refused.
    if (!end->IsNumber() || end->NumberValue() < 0 || end->NumberValue() != std::floor(end->NumberValue())) {
      *error = "\"endAfterPhones\" must be a whole number, 0 or more";
      return std::nullopt;
    }
    scenario.endAfterPhones = ClampToInt(end->NumberValue());
  }
  if (JSONPtr console = json->GetField("console")) {
    if (!console->IsObject()) {
      *error = "\"console\" must be an object";
      return std::nullopt;
    }
    scenario.console = console;
    // Only the checks matter here: the values go into probe and are dropped, so a bad block fails
    // at parse time.
    ConsoleIdentity probe;
    if (!ApplyConsoleBlock(scenario, {}, &probe, error)) return std::nullopt;
  }
  if (JSONPtr steps = json->GetField("steps")) {
    auto parsed = ParseSteps(steps, "steps", error);
    if (!parsed) return std::nullopt;
    // "steps": [] keeps an empty list; only a missing "steps" member gets the handshake.
    scenario.steps = std::move(*parsed);
  } else {
    scenario.steps = HandshakeOnly();
  }
  if (JSONPtr phones = json->GetField("phones")) {
    if (!phones->IsArray()) {
      *error = "\"phones\" must be an array of step lists";
      return std::nullopt;
    }
    for (size_t i = 0; i < phones->Elements().size(); ++i) {
      auto parsed = ParseSteps(phones->Elements()[i], "phones[" + std::to_string(i) + "]", error);
      if (!parsed) return std::nullopt;
      scenario.phones.push_back(std::move(*parsed));
    }
  }
  return scenario;
}

std::optional<Scenario> LoadScenario(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the scenario " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Collected apart so that the path can be put in front, as in "run.json: steps[0]: ...".
  std::string problem;
  auto scenario = ParseScenario(text.str(), &problem);
  if (!scenario) {
    *error = path + ": " + problem;
    return std::nullopt;
  }
  return scenario;
}

// Names in `given` use the JSON spelling, such as "titleID". On failure, members handled before
// the bad one may already have been copied into identity.
bool ApplyConsoleBlock(const Scenario& scenario, const std::set<std::string>& given, ConsoleIdentity* identity,
                       std::string* error) {
  if (!scenario.console) return true;
  for (const auto& [name, value] : scenario.console->Children()) {
    bool isText = value && value->IsString();
    if (name == "protocolVersion") {
      if (!value || !value->IsNumber()) {
        *error = "console.protocolVersion must be a number";
        return false;
      }
      if (!given.count(name)) identity->protocolVersion = ClampToInt(value->NumberValue());
      continue;
    }
    // "phoneID" has no entry, so it is refused here although a handshake's "answer" may carry it.
    std::string* field = name == "kxVersion"      ? &identity->kxVersion
                         : name == "titleID"      ? &identity->titleId
                         : name == "platformName" ? &identity->platformName
                         : name == "consoleName"  ? &identity->consoleName
                                                  : nullptr;
    if (!field) {
      *error = "console has no member \"" + name + "\"";
      return false;
    }
    if (!isText) {
      *error = "console." + name + " must be a text";
      return false;
    }
    // Reached only after the type test, so a member overridden by `given` must still be well
    // formed.
    if (!given.count(name)) *field = value->StringValue();
  }
  return true;
}

}  // namespace kx::console_emulator
