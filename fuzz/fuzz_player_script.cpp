// links: kx_app_shell
//
// Any bytes as a player's script (a --script file, lines typed on stdin):
// the reader never crashes, every step it reads names its line, and the
// line of a step, read again on its own, gives the same step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/shell/player_script.h"
#include "json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const kx::shell::ParsedScript script = kx::shell::ParseScript(text, "fuzz.txt");
  if (!script.ok && script.error.rfind("fuzz.txt:", 0) != 0) std::abort();
  for (const kx::shell::ScriptStep& step : script.steps) {
    if (step.line <= 0 || step.text.empty()) std::abort();
    std::optional<kx::shell::ScriptStep> again;
    std::string error;
    if (!kx::shell::ParseScriptLine(step.text, "fuzz.txt", step.line, again, error) || !again) std::abort();
    if (again->verb != step.verb || again->target != step.target || again->argument != step.argument ||
        again->fields != step.fields) {
      std::abort();
    }
    if (step.verb == kx::shell::ScriptVerb::Send) {
      if (!step.command || !step.command->IsObject() || !step.command->GetField("root")->IsObject()) std::abort();
    }
  }
  return 0;
}
