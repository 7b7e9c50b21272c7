// A scenario: what the console does with each phone, as a list of steps run
// one after the other once the phone's WebSocket is open. The file format is
// described in tools/console-emulator/README.md.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console_emulator/config.h"
#include "json/json.h"

namespace kx::console_emulator {

enum class StepKind : int32_t {
  Handshake = 0,      // await hello, answer, await sync, send sync end, await the phone's sync end
  AwaitHello = 1,     // only the first part
  Send = 2,           // one console message, given inline
  SendText = 3,       // one raw text frame, JSON or not
  Motion = 4,         // accelerometer start, `seconds`, stop
  MotionStart = 5,
  MotionStop = 6,
  Wait = 7,
  WaitFor = 8,        // a phone message of `className`, within `timeoutSeconds`
  WaitClose = 9,      // the phone closing, within `timeoutSeconds`
  Close = 10,         // close with `closeCode` and `closeReason`
  StopPong = 11,      // stop reading (so pings go unanswered) for `seconds`, 0: until the phone hangs up
  ResumePong = 12,
  RefuseScoring = 13, // the "not phone scoring" refusal
  End = 14,           // end the whole run
};

const char* StepKindName(StepKind kind);

struct Step {
  StepKind kind = StepKind::Wait;
  std::string label;           // shown in the summary; the kind's name when empty
  double delaySeconds = 0;     // pause before the step
  double atSeconds = -1;       // when >= 0: not before this many seconds after the session opened
  double seconds = 0;          // Motion, Wait, StopPong
  double timeoutSeconds = 10;  // Handshake, AwaitHello, WaitFor, WaitClose
  std::string className;       // WaitFor
  LightJSON::JSONPtr message;  // Send
  std::string text;            // SendText
  int closeCode = 1000;        // Close
  std::string closeReason;     // Close
  // Handshake: members that replace the defaults of the answer
  // (protocolVersion, kxVersion, titleID, phoneID, platformName, consoleName).
  LightJSON::JSONPtr answer;
};

struct Scenario {
  std::string name;
  std::string description;
  std::vector<Step> steps;                // for every phone without a list of its own
  std::vector<std::vector<Step>> phones;  // phones[i]: the i-th phone to connect (from 0)
  int endAfterPhones = 0;                 // end the run once this many phones finished their steps; 0: never
  LightJSON::JSONPtr console;             // identity values, see ApplyConsoleBlock

  const std::vector<Step>& StepsFor(size_t phoneIndex) const;
};

// Handshake only, for every phone; the run never ends by itself.
Scenario DefaultScenario();

std::optional<Scenario> ParseScenario(std::string_view text, std::string* error);
std::optional<Scenario> LoadScenario(const std::string& path, std::string* error);

// Copies the scenario's "console" members into `identity`, except those named
// in `given` (flags given on the command line win).
bool ApplyConsoleBlock(const Scenario& scenario, const std::set<std::string>& given, ConsoleIdentity* identity,
                       std::string* error);

}  // namespace kx::console_emulator
