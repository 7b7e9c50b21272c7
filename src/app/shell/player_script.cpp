/*
 * Reads script text into ScriptStep values and stops at the first line that does not parse.
 * LoadScript hands a file's text to ParseScript, which numbers the lines and passes them one by
 * one to ParseScriptLine. There a line starting with a brace goes through ParseConsoleCommand, and
 * another through VerbOf, Split and Fill, the verb deciding which words are allowed. Error texts
 * travel upwards, and ParseScript puts the source and line number in front. A step is handed out
 * only after its whole line has been accepted.
 */
#include "app/shell/player_script.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kx::shell {
namespace {

// The carriage return is trimmed as well, since std::getline leaves it on lines that end in CR LF.
std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  // Without this return, substr would be called with npos and throw on a blank line.
  if (begin == std::string::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Splits at spaces; "..." groups (with \" and \\), also inside a word
// (text:"Play now"). False on an unclosed quote.
bool Split(const std::string& line, std::vector<std::string>& words, std::string& error) {
  std::string word;
  // Kept apart from word.empty() so that a quoted empty word counts: title "" gives two words, the
  // second one empty.
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c != '"') {
      word.push_back(c);
      continue;
    }
    bool closed = false;
    // Shares i with the outer loop and stops on the closing quote, so reading goes on right behind
    // it and the word stays open: "a b"c becomes the single word a bc.
    for (++i; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        word.push_back(line[++i]);
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        word.push_back(line[i]);
      }
    }
    if (!closed) {
      error = "a quote is not closed";
      return false;
    }
  }
  // The last word has no blank after it to push it.
  if (inWord) words.push_back(word);
  return true;
}

bool Number(const std::string& text, double& value) {
  // strtod consumes nothing from an empty text, which would pass the end check below and count as
  // 0.
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Demands that the whole word was read and is finite: "5s", "inf", "nan" and an overflowing
  // "1e999" are refused, and value is left alone.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// A negative number is stored in value before the sign test fails, so callers must discard the
// step when this returns false.
bool Seconds(const std::string& text, double& value) { return Number(text, value) && value >= 0; }

bool IsDirection(const std::string& word) {
  return word == "left" || word == "right" || word == "up" || word == "down";
}

// What each verb expects, for error lines.
const char* Usage(ScriptVerb verb) {
  switch (verb) {
    case ScriptVerb::Tap: return "tap TARGET";
    case ScriptVerb::LongPress: return "longpress TARGET [SECONDS]";
    case ScriptVerb::Swipe: return "swipe left|right|up|down [CM], or swipe DIR on TARGET [CM]";
    case ScriptVerb::Drag: return "drag TARGET DX DY";
    case ScriptVerb::Type: return "type TEXT";
    case ScriptVerb::Key: return "key done|cancel|backspace";
    case ScriptVerb::Back: return "back";
    case ScriptVerb::Wait: return "wait SECONDS";
    case ScriptVerb::Until: return "until EVENT [FIELD=VALUE]... [SECONDS]";
    case ScriptVerb::Screenshot: return "screenshot FILE";
    case ScriptVerb::ExpectScreen: return "expect-screen NAME [SECONDS]";
    case ScriptVerb::ExpectText: return "expect-text TARGET TEXT [SECONDS]";
    case ScriptVerb::Quit: return "quit";
    case ScriptVerb::Send: return "{\"root\":{...}}";
  }
  return "";
}

// Verbs match whole and in lower case. Send is not in the table because ParseScriptLine recognises
// it by the opening brace.
bool VerbOf(const std::string& word, ScriptVerb& verb) {
  static const std::pair<const char*, ScriptVerb> verbs[] = {
      {"tap", ScriptVerb::Tap},         {"longpress", ScriptVerb::LongPress},
      {"swipe", ScriptVerb::Swipe},     {"drag", ScriptVerb::Drag},
      {"type", ScriptVerb::Type},       {"key", ScriptVerb::Key},
      {"back", ScriptVerb::Back},       {"wait", ScriptVerb::Wait},
      {"until", ScriptVerb::Until},     {"screenshot", ScriptVerb::Screenshot},
      {"expect-screen", ScriptVerb::ExpectScreen}, {"expect-text", ScriptVerb::ExpectText},
      {"quit", ScriptVerb::Quit},
  };
  for (const auto& [name, v] : verbs) {
    if (word == name) {
      verb = v;
      return true;
    }
  }
  return false;
}

// The words after the verb, checked against the verb's form.
bool Fill(ScriptStep& step, const std::vector<std::string>& a) {
  // On false the step may be half filled; ParseScriptLine then drops it instead of handing it out.
  const size_t n = a.size();
  switch (step.verb) {
    case ScriptVerb::Tap:
      if (n != 1) return false;
      step.target = a[0];
      return true;
    case ScriptVerb::LongPress:
      if (n < 1 || n > 2) return false;
      step.target = a[0];
      // Without a second word seconds stays at -1, which the player takes as "use the default".
      return n == 1 || Seconds(a[1], step.seconds);
    case ScriptVerb::Swipe: {
      if (n < 1 || !IsDirection(a[0])) return false;
      step.argument = a[0];
      size_t next = 1;
      // With "left on list 3" the target is list and next is 3, leaving one word for the
      // centimetres. With just "left on" the condition fails, and "on" is then refused as a
      // number.
      if (n >= 3 && a[1] == "on") {
        step.target = a[2];
        next = 3;
      }
      if (next == n) return true;
      // At most one word may be left over, and it must be a distance above zero.
      return next + 1 == n && Number(a[next], step.centimetres) && step.centimetres > 0;
    }
    case ScriptVerb::Drag:
      if (n != 3) return false;
      step.target = a[0];
      return Number(a[1], step.dx) && Number(a[2], step.dy);
    case ScriptVerb::Key:
      if (n != 1 || (a[0] != "done" && a[0] != "cancel" && a[0] != "backspace")) return false;
      step.argument = a[0];
      return true;
    case ScriptVerb::Back:
    case ScriptVerb::Quit:
      return n == 0;
    case ScriptVerb::Wait:
      return n == 1 && Seconds(a[0], step.seconds);
    case ScriptVerb::Until: {
      if (n < 1) return false;
      step.argument = a[0];
      for (size_t i = 1; i < n; ++i) {
        // Splits at the first equals sign, so "a=b=c" asks for field a with the value b=c. A word
        // that starts with the sign has no field name and is refused.
        const size_t equals = a[i].find('=');
        if (equals != std::string::npos && equals > 0) {
          step.fields.emplace_back(a[i].substr(0, equals), a[i].substr(equals + 1));
        } else if (i + 1 == n && Seconds(a[i], step.seconds)) {
          // Seconds are accepted as the last word only: "until E 5 a=b" fails at the 5.
          return true;
        } else {
          return false;
        }
      }
      return true;
    }
    case ScriptVerb::Screenshot:
      if (n != 1 || a[0].empty()) return false;
      step.argument = a[0];
      return true;
    case ScriptVerb::ExpectScreen:
      if (n < 1 || n > 2 || a[0].empty()) return false;
      step.argument = a[0];
      return n == 1 || Seconds(a[1], step.seconds);
    case ScriptVerb::ExpectText:
      // The target may not be empty but the expected text may, which lets a script check that an
      // element shows an empty text.
      if (n < 2 || n > 3 || a[0].empty()) return false;
      step.target = a[0];
      step.argument = a[1];
      return n == 2 || Seconds(a[2], step.seconds);
    case ScriptVerb::Type:
    case ScriptVerb::Send:
      return true;  // read from the raw line
  }
  return false;
}

}  // namespace

LightJSON::JSONPtr ParseConsoleCommand(const std::string& line, std::string& error) {
  LightJSON::JSONPtr json = LightJSON::JSON::TryParse(line);
  if (!json || !json->IsObject()) {
    error = "not a JSON object";
    return nullptr;
  }
  LightJSON::JSONPtr root = json->GetField("root");
  if (!root || !root->IsObject()) {
    error = "a console command is {\"root\":{\"__class\":...}}";
    return nullptr;
  }
  // Returns the whole object with "root" still inside it, because the player sends the command
  // just as it is stored here.
  return json;
}

bool ParseScriptLine(const std::string& rawLine, const std::string& source, int lineNumber,
                     std::optional<ScriptStep>& step, std::string& error) {
  // Clears what an earlier call left, so an empty step together with true reliably means "nothing
  // to do on this line".
  step.reset();
  const std::string line = Trim(rawLine);
  if (line.empty() || line[0] == '#') return true;

  ScriptStep s;
  s.source = source;
  s.line = lineNumber;
  s.text = line;
  if (line[0] == '{') {
    s.verb = ScriptVerb::Send;
    s.command = ParseConsoleCommand(line, error);
    if (!s.command) return false;
    step = std::move(s);
    return true;
  }

  // The verb is cut off before quotes are looked at, so a verb in quotes is unknown.
  const size_t space = line.find_first_of(" \t");
  const std::string verbWord = line.substr(0, space);
  if (!VerbOf(verbWord, s.verb)) {
    error = "unknown verb \"" + verbWord + "\"";
    return false;
  }
  // A line with a verb alone needs its own case, as substr(npos) would throw.
  const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
  std::vector<std::string> words;
  // Runs for "type" too, so its quotes must be closed even where the raw text is used afterwards.
  if (!Split(rest, words, error)) return false;
  if (s.verb == ScriptVerb::Type) {
    // One quoted word is taken as written inside its quotes; anything else
    // is the rest of the line.
    const bool quoted = rest.size() >= 2 && rest.front() == '"' && words.size() == 1;
    // For example, "a b" in quotes types a b, while say "hi" is two words and keeps its quotes.
    s.argument = quoted ? words[0] : rest;
    if (s.argument.empty()) {
      error = std::string("wants ") + Usage(s.verb);
      return false;
    }
  } else if (!Fill(s, words)) {
    error = std::string("wants ") + Usage(s.verb);
    return false;
  }
  step = std::move(s);
  return true;
}

ParsedScript ParseScript(const std::string& text, const std::string& source) {
  ParsedScript result;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines and comments are counted as well, so the number matches the one an editor shows.
    ++number;
    std::optional<ScriptStep> step;
    std::string error;
    if (!ParseScriptLine(line, source, number, step, error)) {
      result.error = source + ":" + std::to_string(number) + ": " + error;
      // Steps read before the bad line remain in the result; ok is what tells a complete script
      // from a partial one.
      return result;
    }
    if (step) result.steps.push_back(std::move(*step));
  }
  // An empty text gets here too and gives a valid script without steps.
  result.ok = true;
  return result;
}

ParsedScript LoadScript(const std::string& path) {
  std::error_code ec;
  std::ifstream in;
  // The check keeps directories from being opened as streams, and with the error code a missing
  // path ends in the message below instead of an exception.
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    ParsedScript result;
    result.error = path + ": cannot read the script";
    return result;
  }
  std::ostringstream text;
  // An empty file sets the fail bit on text, but str() still returns an empty string, which parses
  // as an empty script.
  text << in.rdbuf();
  return ParseScript(text.str(), path);
}

}  // namespace kx::shell
