/*
 * Turns the program's arguments into one ShellOptions, or into a single error text. The arguments
 * are first rewritten into a uniform list, where a flag is one entry and an option with a value is
 * two. Help is looked for in that list, the desktop window's parser reads it, and then one loop
 * reads it option by option. Rules between options are checked only after the loop, so the order
 * of options on the line does not matter to them. Parsing stops at the first error, and the
 * options are complete only when the result says ok without help.
 */
#include "app/shell/command_line.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

#include "notifications/desktop_push_plugin.h"
#include "platform/locale/locale_info.h"
#include "platform/device/network_reachability.h"
#include "platform/locale/system_language.h"

namespace kx::shell {
namespace {

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    // std::isdigit is undefined for negative values, and a plain char above 0x7f may be negative,
    // hence the cast.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Writes `port` only on success, so a caller's default survives a refused text. Signs, spaces and
// hex are refused by the digit check.
bool ParsePort(const std::string& text, uint16_t& port, bool allowZero) {
  // Five characters is the longest port. Leading zeros count too: "00080" gives 80, but "000080"
  // is refused.
  if (!IsDigits(text) || text.size() > 5) return false;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // Five digits can still be too large: 65535 passes, 65536 and 99999 stop here. The check must
  // come before the cast, which would turn 65536 into 0.
  if (value > 65535 || (value == 0 && !allowZero)) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// Accepts what strtod accepts, so "1.5" and "1e3" (1000) both work. Zero passes, and callers that
// need more than zero or a narrower range test that themselves. `seconds` is left alone on
// failure.
bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "5s" ends before the 's' and is refused.
  // It also reads "nan" and "inf", and overflows "1e999" to infinity; the isfinite test keeps
  // those out of the later range checks.
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0) return false;
  seconds = value;
  return true;
}

// "http(s)://" + host + optional ":port" + optional path.
bool IsServiceUrl(const std::string& url) {
  std::string rest;
  if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("https://", 0) == 0) {
    rest = url.substr(8);
  } else {
    return false;
  }
  // Without a slash, find gives npos and substr takes the whole rest, so a URL with no path needs
  // no case of its own.
  const std::string authority = rest.substr(0, rest.find('/'));
  if (authority.empty()) return false;
  const size_t colon = authority.rfind(':');
  // A closing bracket at the end means a bracketed IPv6 host without a port: in "[::1]" the last
  // colon belongs to the address. In "[::1]:8080" the last colon does start the port.
  if (colon == std::string::npos || authority.back() == ']') return true;
  uint16_t port = 0;
  return colon > 0 && ParsePort(authority.substr(colon + 1), port, false);
}

// Options that take a value, and those that do not.
const std::set<std::string>& ValueOptions() {
  // Normalize and the loop in ParseCommandLine both use this set to decide whether an entry is
  // followed by a value, so an option must stand in exactly one of the two sets. A new name also
  // needs a branch that reads it, or it is accepted without effect.
  static const std::set<std::string> options = {
      "--connect", "--protocol",  "--pin-cert", "--motion",  "--for",           "--pairing-code",
      "--service-url", "--lang",  "--gallery",  "--screenshot", "--after",       "--discovery-port",
      "--discovery-local-port", "--window-scale", "--safe-area", "--dpi", "--script", "--network",
      "--opened-by-notification", "--discovery-seconds", "--idle-wake-seconds",
  };
  return options;
}
// Help is listed here too, since Normalize refuses every name that is in neither set.
const std::set<std::string>& FlagOptions() {
  static const std::set<std::string> options = {
      "--headless", "--real-time", "--punch", "--events", "--discover", "--connect-first", "--lan",
      "--controller-accelerometer", "--open-links", "--help", "-h",
  };
  return options;
}

// Splits "--name=value" and checks every option is known and has its value.
bool Normalize(const std::vector<std::string>& args, std::vector<std::string>& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    const size_t equals = name.find('=');
    // Only the first '=' splits, so a value may hold more of them: "--script=a=b" gives "--script"
    // and "a=b". A text without the leading "--" is never split, so "-h=1" is an unknown option.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (FlagOptions().count(name)) {
      if (value) {
        error = name + " takes no value";
        return false;
      }
      out.push_back(name);
      continue;
    }
    if (!ValueOptions().count(name)) {
      error = "unknown option \"" + args[i] + "\"";
      return false;
    }
    // "--name=" has a value, the empty text, and passes here; refusing an empty value is left to
    // the option's own branch.
    if (!value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like: "--script --events" names a script
      // "--events" and does not turn events on. Advancing `i` keeps it from being read again as an
      // option.
      value = args[++i];
    }
    out.push_back(name);
    out.push_back(*value);
  }
  return true;
}

}  // namespace

bool NormalizePairingUrl(const std::string& url, std::string& normalized, std::string& error) {
  std::string scheme;
  std::string rest;
  if (url.rfind("http://", 0) == 0) {
    scheme = "http://";
  } else if (url.rfind("https://", 0) == 0) {
    scheme = "https://";
  } else {
    error = "--connect wants http://HOST:PORT or https://HOST:PORT, not \"" + url + "\"";
    return false;
  }
  rest = url.substr(scheme.size());
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  const size_t colon = rest.rfind(':');
  uint16_t port = 0;
  const bool hasHostAndPort = colon != std::string::npos && colon > 0 && rest.find('/') == std::string::npos &&
                              ParsePort(rest.substr(colon + 1), port, false);
  if (!hasHostAndPort) {
    error = "--connect wants http://HOST:PORT or https://HOST:PORT (a host, a port from 1 to 65535, no path), not \"" +
            url + "\"";
    return false;
  }
  normalized = scheme + rest;
  return true;
}

// `ok` starts false and turns true in two places only, for help and at the very end. After a
// failure the options may be partly filled, so `ok` has to be read before them.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& rawArgs) {
  ParsedCommandLine result;
  ShellOptions& o = result.options;
  auto fail = [&](std::string text) {
    result.ok = false;
    result.error = std::move(text);
    return result;
  };

  std::vector<std::string> args;
  // Normalize writes straight into result.error, and `ok` is still false, so the result can be
  // returned as it is.
  if (!Normalize(rawArgs, args, result.error)) return result;
  // Help comes before any value is checked, so a line with a bad port and --help still ends in
  // help. An unknown option or a missing value has already failed above.
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      result.help = true;
      result.ok = true;
      return result;
    }
  }
  std::string desktopError;
  // The window's options are taken from the same list here. The loop below has no branch for
  // --window-scale, --safe-area, --dpi and --controller-accelerometer, and steps over them.
  if (!ui::ParseDesktopArguments(args, o.desktop, desktopError)) return fail(desktopError);

  // These two record that an option was on the line, which the combination checks need and the
  // stored values alone might not tell.
  bool protocolGiven = false;
  bool afterGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Reading the next entry needs no bounds check, because Normalize always puts a value after
    // such a name. Without the step, the value would be taken for an option on the next pass.
    const std::string v = ValueOptions().count(a) ? args[++i] : std::string();
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--real-time") {
      o.realTime = true;
    } else if (a == "--connect") {
      std::string url;
      if (!NormalizePairingUrl(v, url, result.error)) return fail(result.error);
      o.connectUrl = url;
    } else if (a == "--protocol") {
      if (v.empty()) return fail("--protocol wants the console's protocol string, not an empty text");
      o.protocol = v;
      protocolGiven = true;
    } else if (a == "--punch") {
      o.punch = true;
    } else if (a == "--pin-cert") {
      if (v.empty()) return fail("--pin-cert wants a PEM file");
      o.pinCertFile = v;
    } else if (a == "--motion") {
      if (v == "synthetic") {
        // When an option is repeated, the later one overwrites the earlier choice.
        o.motion = MotionSource::Synthetic;
      } else if (v.rfind("replay:", 0) == 0 && v.size() > 7) {
        // The prefix "replay:" is seven characters long, so a longer text is needed for a file
        // name to remain.
        o.motion = MotionSource::Replay;
        o.replayFile = v.substr(7);
      } else {
        return fail("--motion wants synthetic or replay:FILE, not \"" + v + "\"");
      }
    } else if (a == "--events") {
      o.events = true;
    } else if (a == "--for") {
      double seconds = 0;
      // ParseSeconds lets 0 through, but a run length must be above it.
      if (!ParseSeconds(v, seconds) || seconds <= 0) return fail("--for wants a number of seconds above 0, not \"" + v + "\"");
      o.forSeconds = seconds;
    } else if (a == "--discover") {
      o.discover = true;
    } else if (a == "--pairing-code") {
      // The code stays a text, so leading zeros survive: "004217" is not 4217.
      if (!IsDigits(v) || v.size() != 6) return fail("--pairing-code wants six digits, not \"" + v + "\"");
      o.pairingCode = v;
    } else if (a == "--connect-first") {
      o.connectFirst = true;
    } else if (a == "--lan") {
      o.lan = true;
    } else if (a == "--network") {
      o.network = platform::ParseNetworkReachability(v);
      if (!o.network) return fail("--network wants lan, mobile or none, not \"" + v + "\"");
    } else if (a == "--open-links") {
      o.openLinks = true;
    } else if (a == "--discovery-port") {
      if (!ParsePort(v, o.discoveryPort, false)) return fail("--discovery-port wants a port from 1 to 65535, not \"" + v + "\"");
    } else if (a == "--discovery-local-port") {
      if (!ParsePort(v, o.discoveryLocalPort, false)) {
        return fail("--discovery-local-port wants a port from 1 to 65535, not \"" + v + "\"");
      }
    } else if (a == "--discovery-seconds") {
      double seconds = 0;
      if (!ParseSeconds(v, seconds) || seconds < 0.5 || seconds > 60) {
        return fail("--discovery-seconds wants a number of seconds from 0.5 to 60, not \"" + v + "\"");
      }
      o.discoveryRoundSeconds = seconds;
    } else if (a == "--idle-wake-seconds") {
      double seconds = 0;
      if (!ParseSeconds(v, seconds) || seconds < 0 || seconds > 3600) {
        return fail("--idle-wake-seconds wants a number of seconds from 0 to 3600, not \"" + v + "\"");
      }
      // Set after the desktop parser has run on the same struct, so this value is the one that
      // stays.
      o.desktop.idleWakeSeconds = seconds;
    } else if (a == "--service-url") {
      if (!IsServiceUrl(v)) return fail("--service-url wants http://HOST[:PORT][/PATH] or https://..., not \"" + v + "\"");
      o.serviceUrl = v;
    } else if (a == "--opened-by-notification") {
      std::string error;
      // Parsed only to refuse bad input early; the text itself is what is stored.
      if (!push::NotificationLaunch::Parse(v, &error)) {
        return fail("--opened-by-notification wants a JSON object such as {\"payload\":\"...\"}, not \"" + v + "\"");
      }
      o.openedByNotification = v;
    } else if (a == "--lang" && v == "all") {
      // Must stand before the general --lang branch, which would test "all" as a language code.
      o.galleryAllLanguages = true;
    } else if (a == "--lang") {
      const auto codes = platform::ParseLocaleName(v);
      // The order matters: `codes` may be empty and is read only after that test. The text is
      // stored as typed, not the parsed codes.
      if (v.empty() || !codes || platform::SystemLanguageFromCode(codes->language) == platform::SystemLanguage::Unknown) {
        return fail("--lang wants a language code such as fr or pt-BR, not \"" + v + "\"");
      }
      o.language = v;
    } else if (a == "--gallery") {
      if (v.empty()) return fail("--gallery wants a folder");
      o.galleryDir = v;
    } else if (a == "--script") {
      if (v.empty()) return fail("--script wants a file");
      o.scriptFile = v;
    } else if (a == "--screenshot") {
      if (v.empty()) return fail("--screenshot wants a file");
      o.screenshotFile = v;
    } else if (a == "--after") {
      // Zero is allowed here, unlike --for.
      if (!ParseSeconds(v, o.screenshotAfterSeconds)) return fail("--after wants a number of seconds, not \"" + v + "\"");
      afterGiven = true;
    }
  }

  // Combinations.
  if (o.connectUrl && !protocolGiven) return fail("--connect needs --protocol");
  // Together with the check above, this makes --connect and --protocol appear both or not at all.
  if (!o.connectUrl) {
    if (protocolGiven) return fail("--protocol goes with --connect");
    if (o.punch) return fail("--punch goes with --connect");
    if (o.pinCertFile) return fail("--pin-cert goes with --connect");
  }
  if (o.connectUrl && o.discover) return fail("--connect and --discover exclude each other");
  if (!o.discover) {
    if (o.pairingCode) return fail("--pairing-code goes with --discover");
    if (o.connectFirst) return fail("--connect-first goes with --discover");
  }
  // The two checks make --screenshot and --after a pair, so a screenshot always has a time given
  // by the user.
  if (o.screenshotFile && !afterGiven) return fail("--screenshot needs --after SECONDS");
  if (afterGiven && !o.screenshotFile) return fail("--after goes with --screenshot");
  if (o.screenshotFile && !o.headless) return fail("--screenshot needs --headless");
  if (o.galleryDir && !o.headless) return fail("--gallery needs --headless");
  // By now a gallery run is known to be headless.
  if (o.galleryDir && (o.UsesNetwork() || o.screenshotFile || o.scriptFile)) {
    return fail("--gallery runs on its own, without --connect, --discover, --screenshot or --script");
  }
  if (o.realTime && !o.headless) return fail("--real-time goes with --headless");
  if (o.galleryAllLanguages && !o.galleryDir) return fail("--lang all goes with --gallery");
  result.ok = true;
  return result;
}

// The option names and the defaults in parentheses are plain text, tied to nothing in the parser,
// so a change to an option or a default has to be made here as well.
std::string UsageText() {
  // In a raw string, quotes and backslashes stand as written, but a closing parenthesis directly
  // followed by a double quote would end the text early.
  return R"(usage: kinexa-controller [options]

The phone controller on this machine: a desktop window shaped like a phone,
or --headless. By default it talks to this machine only (loopback); --lan or
an explicit URL reaches further.

  --headless                 no window: the headless screen (virtual clock
                             unless the run uses the network)
    --real-time              the real clock all the same
  --connect URL --protocol P connect to the console at URL (http://HOST:PORT
                             or https://HOST:PORT) speaking protocol P
    --punch                  the console connects back (punch mode)
    --pin-cert FILE          pin the public key of this PEM certificate
  --discover                 run one discovery round at start; prints the consoles
                             found as a table (a JSON line with --events)
    --pairing-code CODE      add the console of this six-digit code
    --connect-first          connect to the first console found
    --lan                    the local network's broadcast instead of loopback
    --discovery-port P       the consoles' discovery port (6000)
    --discovery-local-port P the phone's discovery port (7000)
    --discovery-seconds S    how long one discovery round listens (5)
  --service-url URL          the controller service's base URL (also where
                             the device registers for push notifications)
  --network lan|mobile|none  the phone's network as the app sees it (lan)
  --open-links               open external addresses in the system browser
                             (otherwise they are only reported)
  --opened-by-notification JSON
                             the app was opened through a notification:
                             {"payload":"...","haldenNotificationId":"..."}
  --motion synthetic|replay:FILE
                             the accelerometer: the synthetic dancer, or a
                             recording of "t,x,y,z" lines
  --events                   one JSON line on stdout per event (session,
                             screens, popups, sounds, commands, script steps)
  --for SECONDS              end the run after this long
  --lang CODE                the language (fr, pt-BR, ja, ...)
  --gallery DIR [--lang CODE|all]
                             with --headless: a PNG of every screen and popup
                             (assets/gallery samples), then exit; all: a
                             folder per language
  --screenshot FILE --after SECONDS
                             with --headless: a PNG of the screen at that time
  --script FILE              play the player's script FILE (below), then end
                             the run; in the window a person can join in
  --idle-wake-seconds S      the longest the frame loop sleeps while nothing
                             is due (1; 0: a frame every frame time)
  --window-scale F, --safe-area T,B,L,R, --dpi F, --controller-accelerometer
                             the desktop window
  --help                     this text

Script verbs, one a line ("#" starts a comment):
  tap TARGET                       longpress TARGET [SECONDS]
  swipe left|right|up|down [CM]    swipe DIR on TARGET [CM]
  drag TARGET DX DY                (phone pixels, y down)
  type TEXT                        key done|cancel|backspace
  back                             wait SECONDS
  until EVENT [FIELD=VALUE]... [SECONDS]
  screenshot FILE                  expect-screen NAME [SECONDS]
  expect-text TARGET TEXT [SECONDS]
  quit                             {"root":{...}}  (a console command)
TARGET: an element path (AppPopupLayer/.../okButton), an element name, or
text:"shown text".

Standard input: a line that starts with "{" is a command sent to the
console as it is, and must be a JSON object {"root":{"__class":...}} (any
other is refused); any other line is a script verb.

Exit status: 2 for a bad command line (or a script that cannot be read or
has a bad line); 3 when a script step failed; when a session was asked for,
0 only when it was established; otherwise 0 unless something failed.
)";
}

}  // namespace kx::shell
