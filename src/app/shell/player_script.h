// The player's script: one action a line, read from a file (--script) or
// typed on standard input. Blank lines and lines starting with "#" are
// skipped; a line starting with "{" is a console command (a JSON object
// {"root":{...}}). Words are separated by spaces; a word in double quotes
// may hold spaces (\" and \\ inside).
//
//   tap TARGET                      longpress TARGET [SECONDS]
//   swipe left|right|up|down [CM]   swipe DIR on TARGET [CM]
//   drag TARGET DX DY               (phone pixels, x right, y down)
//   type TEXT                       key done|cancel|backspace
//   back                            wait SECONDS
//   until EVENT [FIELD=VALUE]... [SECONDS]
//   screenshot FILE                 expect-screen NAME [SECONDS]
//   expect-text TARGET TEXT [SECONDS]
//   quit
//
// TARGET: an element path ("AppPopupLayer/.../okButton", "..." standing for
// any number of levels), an element name, or text:"shown text".
//
// Parsing only: what a step does is ScriptPlayer's.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"

namespace kx::shell {

enum class ScriptVerb : int32_t {
  Tap = 0,
  LongPress = 1,
  Swipe = 2,
  Drag = 3,
  Type = 4,
  Key = 5,
  Back = 6,
  Wait = 7,
  Until = 8,
  Screenshot = 9,
  ExpectScreen = 10,
  Quit = 11,
  Send = 12,
  ExpectText = 13,
};

struct ScriptStep {
  ScriptVerb verb = ScriptVerb::Quit;
  // Where it was written: the file's name (or "stdin") and its line, from 1.
  std::string source;
  int line = 0;
  // The line as written, without surrounding spaces.
  std::string text;

  // tap, longpress, drag, swipe ... on: the TARGET as written; empty for a
  // swipe on the swipe surface.
  std::string target;
  // swipe: "left", "right", "up" or "down"; key: "done", "cancel" or
  // "backspace"; type: the text; screenshot: the file; expect-screen: the
  // screen's name; until: the event's name; expect-text: the text.
  std::string argument;
  // longpress, wait, until, expect-screen, expect-text: seconds (below 0:
  // the default).
  double seconds = -1;
  // swipe: centimetres on the glass (below 0: the default).
  double centimetres = -1;
  // drag: phone pixels, y down.
  double dx = 0;
  double dy = 0;
  // until: fields the event must have, compared as text.
  std::vector<std::pair<std::string, std::string>> fields;
  // Send: the command.
  LightJSON::JSONPtr command;

  // "file:line".
  std::string Where() const { return source + ":" + std::to_string(line); }
};

// One line. No step (and no error) for a blank line or a comment; false with
// `error` set for a line that is not a step.
bool ParseScriptLine(const std::string& line, const std::string& source, int lineNumber,
                     std::optional<ScriptStep>& step, std::string& error);

struct ParsedScript {
  std::vector<ScriptStep> steps;
  bool ok = false;
  // "FILE:LINE: ..." for the first bad line.
  std::string error;
};

ParsedScript ParseScript(const std::string& text, const std::string& source);
// The file at `path`, named by `path` in steps and errors.
ParsedScript LoadScript(const std::string& path);

// A console command as typed: a JSON object with a "root" object. Null with
// `error` set otherwise.
LightJSON::JSONPtr ParseConsoleCommand(const std::string& line, std::string& error);

}  // namespace kx::shell
