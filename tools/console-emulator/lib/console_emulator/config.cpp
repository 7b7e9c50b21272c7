/*
 * Turns command-line arguments into a CommandLine and checks the resulting configuration.
 * ParseCommandLine looks each argument up in the table from Flags(), whose handlers convert the
 * value and either store it or return an error text. Once all arguments are read, it fills in the
 * discovery address and hands the record to ValidateConfig, which also works alone on a record
 * filled some other way. The Effective methods derive a value from other fields when their own
 * field is empty. The usage text is written by hand, so a new flag or a changed default has to be
 * entered there as well.
 */
#include "console_emulator/config.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "console_emulator/net_util.h"

namespace kx::console_emulator {

// Worked out on each call, so it follows later changes to discoveryVersion and discoveryId. The
// defaults give "v1.kx.controller.discovery".
std::string EmulatorConfig::EffectiveProtocol() const {
  if (!protocol.empty()) return protocol;
  return "v" + std::to_string(discoveryVersion) + "." + discoveryId;
}

// ParseCommandLine fills discoveryBind for "localhost" and addresses starting with "127.", so
// after it this fallback matters for others such as ::1. A record filled directly with the
// defaults gets 127.0.0.1.
std::string EmulatorConfig::EffectiveDiscoveryBind() const {
  return discoveryBind.empty() ? listenAddress : discoveryBind;
}

namespace {

// Accepts decimal digits with an optional minus sign, and min and max are both allowed. On failure
// *out keeps its old value.
bool ToInt(const std::string& text, long min, long max, long* out) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer must reach the end of the text, or "80x" would pass as 80. Empty text and
  // numbers too large for a long are caught through ec.
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return false;
  *out = value;
  return true;
}

// Accepts what std::stod reads, so fractions and forms like "1e3" work. On failure *out is left
// alone.
bool ToSeconds(const std::string& text, double* out) {
  try {
    size_t used = 0;
    double value = std::stod(text, &used);
    // Comparing the used length refuses "5s", where only one of two characters is read. The finite
    // test is needed because stod also accepts "inf" and "nan".
    if (used != text.size() || !std::isfinite(value) || value < 0) return false;
    *out = value;
    return true;
  } catch (...) {
    // stod throws on text without a number, including empty text, and on values out of range; both
    // become an ordinary refusal.
    return false;
  }
}

// One flag: whether it takes a value, and what it does with it. A handler
// gives an error text, empty on success.
struct Flag {
  // Tells ParseCommandLine whether to consume a value; getting it wrong would shift the reading of
  // the arguments that follow.
  bool takesValue;
  // The parser puts the flag's name in front of the returned text, so handlers word it as a
  // continuation: "--port" plus "expects a whole number ...". Switches receive an empty value.
  std::function<std::string(CommandLine&, const std::string&)> apply;
};

// Builds a handler for whole numbers. The limits and the setter are captured by value because the
// handler stays in the static table long after this call returns. The range also protects the
// setters' casts: 0 to 65535 is what fits the uint16_t port.
std::function<std::string(CommandLine&, const std::string&)> IntInto(long min, long max,
                                                                       std::function<void(CommandLine&, long)> set) {
  return [min, max, set](CommandLine& cl, const std::string& v) -> std::string {
    long n = 0;
    if (!ToInt(v, min, max, &n)) {
      return "expects a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", got \"" + v +
             "\"";
    }
    set(cl, n);
    return {};
  };
}

// Zero is accepted here; what it means is up to the field, such as "no time limit" for forSeconds.
std::function<std::string(CommandLine&, const std::string&)> SecondsInto(std::function<void(CommandLine&, double)> set) {
  return [set](CommandLine& cl, const std::string& v) -> std::string {
    double s = 0;
    if (!ToSeconds(v, &s)) return "expects seconds (a number of 0 or more), got \"" + v + "\"";
    set(cl, s);
    return {};
  };
}

// Stores the address as typed, not in a normalised form. ValidateConfig repeats the check for
// records that did not come through here.
std::function<std::string(CommandLine&, const std::string&)> LoopbackInto(std::function<void(CommandLine&, std::string)> set) {
  return [set](CommandLine& cl, const std::string& v) -> std::string {
    if (!LoopbackAddress(v)) return "expects a loopback address (127.0.0.0/8, ::1 or localhost), got \"" + v + "\"";
    set(cl, v);
    return {};
  };
}

// Takes any text, including an empty one, so it suits fields that need no check of their own.
// Flags that must refuse empty text have handlers written out in the table.
std::function<std::string(CommandLine&, const std::string&)> TextInto(std::function<void(CommandLine&, std::string)> set) {
  return [set](CommandLine& cl, const std::string& v) -> std::string {
    set(cl, v);
    return {};
  };
}

// Gives a flag without a value the same signature as the others, so that the table can hold both
// kinds. The value is ignored; ParseCommandLine has already refused one if it was given.
std::function<std::string(CommandLine&, const std::string&)> Switch(std::function<void(CommandLine&)> set) {
  return [set](CommandLine& cl, const std::string&) -> std::string {
    set(cl);
    return {};
  };
}

// The table is built on the first call and shared by later ones. Its handlers keep no state
// between runs, because they write only to the CommandLine passed to them. Names must match
// exactly; abbreviations are not found.
const std::map<std::string, Flag>& Flags() {
  using C = CommandLine;
  static const std::map<std::string, Flag> flags = {
      {"--help", {false, Switch([](C& c) { c.help = true; })}},
      {"--listen", {true, LoopbackInto([](C& c, std::string v) { c.config.listenAddress = v; })}},
      {"--port", {true, IntInto(0, 65535, [](C& c, long v) { c.config.port = static_cast<uint16_t>(v); })}},
      {"--path", {true, [](C& c, const std::string& v) -> std::string {
                    // The empty test has to come first, since front() must not be called on an
                    // empty string.
                    if (v.empty() || v.front() != '/') return "expects a path starting with \"/\"";
                    c.config.path = v;
                    return {};
                  }}},
      {"--discovery-id", {true, [](C& c, const std::string& v) -> std::string {
                            // The identifier becomes part of the derived protocol string; an empty
                            // one would leave just "v1.".
                            if (v.empty()) return "expects a non-empty identifier";
                            c.config.discoveryId = v;
                            return {};
                          }}},
      {"--protocol", {true, [](C& c, const std::string& v) -> std::string {
                        // An empty protocol field means "derive it", so an explicit empty value is
                        // refused instead of quietly bringing back the default.
                        if (v.empty()) return "expects a non-empty protocol string";
                        c.config.protocol = v;
                        return {};
                      }}},
      {"--protocol-mismatch", {true, [](C& c, const std::string& v) -> std::string {
                                 // The comparison is case-sensitive, and any other word leaves the
                                 // setting as it was.
                                 if (v == "reject") c.config.protocolMismatch = ProtocolMismatch::Reject;
                                 else if (v == "ignore") c.config.protocolMismatch = ProtocolMismatch::Ignore;
                                 else return "expects reject or ignore";
                                 return {};
                               }}},
      {"--tls", {false, Switch([](C& c) { c.config.tls = true; })}},
      {"--cert", {true, TextInto([](C& c, std::string v) { c.config.certFile = v; c.config.tls = true; })}},
      {"--key", {true, TextInto([](C& c, std::string v) { c.config.keyFile = v; c.config.tls = true; })}},
      {"--cert-out", {true, TextInto([](C& c, std::string v) { c.config.certOut = v; })}},
      {"--max-phones", {true, IntInto(1, 64, [](C& c, long v) { c.config.maxPhones = static_cast<int>(v); })}},
      {"--first-phone-id", {true, IntInto(0, 1000000, [](C& c, long v) { c.config.firstPhoneId = static_cast<int>(v); })}},
      {"--max-message", {true, IntInto(256, 64L * 1024 * 1024,
                                       [](C& c, long v) { c.config.maxMessageBytes = static_cast<size_t>(v); })}},
      {"--upgrade-timeout", {true, SecondsInto([](C& c, double v) { c.config.upgradeTimeoutSeconds = v; })}},
      {"--close-timeout", {true, SecondsInto([](C& c, double v) { c.config.closeTimeoutSeconds = v; })}},
      {"--punch-connect", {true, [](C& c, const std::string& v) -> std::string {
                             // The text is split only to check it; the configuration keeps the
                             // whole HOST:PORT string as given.
                             auto hp = ParseHostPort(v);
                             if (!hp) return "expects HOST:PORT";
                             if (!LoopbackAddress(hp->host)) return "expects a loopback host, got \"" + hp->host + "\"";
                             c.config.punchConnect = v;
                             return {};
                           }}},
      {"--punch-timeout", {true, SecondsInto([](C& c, double v) { c.config.punchConnectTimeoutSeconds = v; })}},
      {"--control-port", {true, IntInto(0, 65535, [](C& c, long v) { c.config.controlPort = static_cast<int>(v); })}},
      {"--control-address", {true, LoopbackInto([](C& c, std::string v) { c.config.controlAddress = v; })}},
      {"--connect-back-host", {true, LoopbackInto([](C& c, std::string v) { c.config.connectBackHost = v; })}},
      {"--no-discovery", {false, Switch([](C& c) { c.config.discovery = false; })}},
      {"--discovery-bind", {true, LoopbackInto([](C& c, std::string v) { c.config.discoveryBind = v; })}},
      {"--discovery-port", {true, IntInto(0, 65535, [](C& c, long v) { c.config.discoveryPort = static_cast<int>(v); })}},
      {"--answer-port", {true, IntInto(1, 65535, [](C& c, long v) { c.config.answerPort = static_cast<int>(v); })}},
      {"--discovery-version", {true, IntInto(1, 2, [](C& c, long v) { c.config.discoveryVersion = static_cast<int>(v); })}},
      {"--no-console-name", {false, Switch([](C& c) { c.config.answerConsoleName = false; })}},
      {"--no-pairing-url", {false, Switch([](C& c) { c.config.answerPairingUrl = false; })}},
      {"--pairing-url", {true, TextInto([](C& c, std::string v) { c.config.pairingUrl = v; })}},
      {"--pairing-code", {true, TextInto([](C& c, std::string v) { c.config.pairingCode = v; })}},
      {"--discovery-flood", {true, IntInto(1, 100000, [](C& c, long v) { c.config.discoveryFlood = static_cast<int>(v); })}},
      {"--for", {true, SecondsInto([](C& c, double v) { c.config.forSeconds = v; })}},
      {"--scenario", {true, TextInto([](C& c, std::string v) { c.config.scenarioFile = v; })}},
      {"--summary-json", {true, TextInto([](C& c, std::string v) { c.config.summaryJson = v; })}},
      {"--protocol-version", {true, IntInto(-1000000, 1000000, [](C& c, long v) {
                                c.config.identity.protocolVersion = static_cast<int>(v);
                                // Records that the flag was given, which the value alone cannot
                                // show: "--protocol-version 5" equals the default but must still
                                // win over the scenario.
                                c.givenIdentity.insert("protocolVersion");
                              })}},
      {"--kx-version", {true, TextInto([](C& c, std::string v) {
                          c.config.identity.kxVersion = v;
                          c.givenIdentity.insert("kxVersion");
                        })}},
      {"--title-id", {true, TextInto([](C& c, std::string v) {
                        c.config.identity.titleId = v;
                        // The recorded name is "titleID", spelled differently from both the flag
                        // and the titleId field. Code that looks names up in this set must use
                        // exactly this spelling.
                        c.givenIdentity.insert("titleID");
                      })}},
      {"--platform-name", {true, TextInto([](C& c, std::string v) {
                             c.config.identity.platformName = v;
                             c.givenIdentity.insert("platformName");
                           })}},
      {"--console-name", {true, TextInto([](C& c, std::string v) {
                            c.config.identity.consoleName = v;
                            c.givenIdentity.insert("consoleName");
                          })}},
  };
  return flags;
}

}  // namespace

// Reads from left to right and stops at the first problem, with its text in *error, which must not
// be null. A flag given twice keeps the last value. --help only sets a field: the remaining
// arguments are still read and checked, and the caller has to look at help itself.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
  CommandLine cl;
  const auto& flags = Flags();
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    // Optional, so that "--protocol=" (a value that is empty) differs from "--protocol" (the value
    // is the next argument).
    std::optional<std::string> inlineValue;
    // Only names starting with "--" are split, and only at the first equals sign, so
    // "--pairing-code=a=b" gives the value "a=b".
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    auto it = flags.find(name);
    if (it == flags.end()) {
      *error = "unknown argument \"" + args[i] + "\" (see --help)";
      return std::nullopt;
    }
    std::string value;
    if (it->second.takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, which lets "--protocol-version -3"
        // work. It also means that "--path --tls" reads "--tls" as the path, and the path handler
        // then refuses it. Advancing i keeps the loop from reading the value as a flag.
        value = args[++i];
      } else {
        *error = name + " needs a value";
        return std::nullopt;
      }
    } else if (inlineValue) {
      *error = name + " takes no value";
      // So "--tls=no" is an error instead of switching TLS on.
      return std::nullopt;
    }
    // The handler writes straight into cl; on an error the half-filled record is dropped with the
    // return.
    std::string problem = it->second.apply(cl, value);
    if (!problem.empty()) {
      *error = name + " " + problem;
      return std::nullopt;
    }
  }
  // The phone's default query is a broadcast to 127.255.255.255, which a
  // socket bound to 127.0.0.1 never receives; a run from the command line
  // must answer it without extra flags.
  if (cl.config.discoveryBind.empty() && (cl.config.listenAddress.rfind("127.", 0) == 0 || cl.config.listenAddress == "localhost")) {
    // Decided after the loop because it depends on the final listen address, wherever --listen
    // stood among the arguments. An address given with --discovery-bind is kept.
    cl.config.discoveryBind = kLoopbackBroadcast;
  }
  // Runs last so that it sees the filled-in discovery address and combinations of flags, such as
  // --cert without --key.
  if (!ValidateConfig(cl.config, error)) return std::nullopt;
  return cl;
}

// Reports the first rule that fails and changes nothing in the record. *error is written only on
// failure and must not be null then. Several limits repeat those of the flag handlers, because a
// record can also be filled without the parser.
bool ValidateConfig(const EmulatorConfig& config, std::string* error) {
  // Stores the text and returns false, so each check below stays a single return.
  auto fail = [error](std::string text) {
    *error = std::move(text);
    return false;
  };
  if (!LoopbackAddress(config.listenAddress)) return fail("the listen address must be a loopback address");
  // Checks the address that will be in force, so an empty discoveryBind is judged by the listen
  // address.
  if (!LoopbackAddress(config.EffectiveDiscoveryBind())) return fail("the discovery address must be a loopback address");
  if (!LoopbackAddress(config.controlAddress)) return fail("the control address must be a loopback address");
  // Empty is allowed and means that the host named in a PUNCH order is used.
  if (!config.connectBackHost.empty() && !LoopbackAddress(config.connectBackHost)) {
    return fail("the connect-back host must be a loopback address");
  }
  // True when exactly one of the two is empty; both empty or both set passes.
  if (config.certFile.empty() != config.keyFile.empty()) return fail("--cert and --key go together");
  if (config.maxPhones < 1) return fail("at least one player slot is needed");
  if (config.discoveryVersion != 1 && config.discoveryVersion != 2) return fail("the discovery version is 1 or 2");
  if (config.discoveryFlood < 1) return fail("the discovery flood sends at least one answer");
  // The same lower limit as --max-message. The upper limit of 64 MiB is applied by the flag alone.
  if (config.maxMessageBytes < 256) return fail("the message size limit is at least 256 bytes");
  return true;
}

// Returns a string literal, which lives for the whole program and must not be freed.
const char* UsageText() {
  // The raw string ends at the first closing parenthesis followed directly by a double quote, so
  // the text must not contain that pair. The defaults in parentheses are copies of the initial
  // values in config.h.
  return R"(kx-console-emulator: the game's side of the phone link, for tests and the demo.

Usage: kx-console-emulator [flags]     (flags take "--flag VALUE" or "--flag=VALUE")

WebSocket server
  --listen ADDR             loopback address to listen on (127.0.0.1)
  --port N                  TCP port (8080); 0 lets the system choose, the port is printed
  --path PATH               upgrade path (/smartphone)
  --protocol TEXT           subprotocol required of the phone and announced in discovery
                            answers (v<discovery-version>.<discovery-id>)
  --protocol-mismatch M     reject (HTTP 400, default) or ignore (upgrade without a subprotocol)
  --tls                     serve wss with a self-signed certificate made at start
  --cert FILE --key FILE    serve this PEM certificate and key instead (implies --tls)
  --cert-out FILE           write the served certificate (PEM) there, for pinning
  --max-phones N            player slots (6); one more phone is closed with status 4004
  --first-phone-id N        phoneID of the first slot (1)
  --max-message BYTES       largest message accepted from a phone (1048576)
  --upgrade-timeout S       limit for the TLS handshake and the upgrade request (10)
  --close-timeout S         limit for a close handshake and for the final wait (5)

Handshake answer (each also settable in the scenario's "console" block)
  --protocol-version N      protocolVersion (5)
  --kx-version TEXT         kxVersion (kx2022)
  --title-id TEXT           titleID, also the titleId of discovery answers (KXPA22001)
  --platform-name TEXT      platformName (PS4)
  --console-name TEXT       consoleName, also the consoleName of discovery answers

Punch
  --punch-connect HOST:PORT dial the phone instead of listening, then serve the WebSocket
                            server side (TLS server with --tls) over that connection
  --control-port P          line-based control port: "PUNCH <host> <port>", "PING", "END"
  --control-address ADDR    its loopback address (127.0.0.1)
  --connect-back-host HOST  dial this host instead of the one a PUNCH order names
  --punch-timeout S         limit for each punch dial (5)

Discovery responder (UDP)
  --no-discovery            do not answer discovery queries
  --discovery-bind ADDR     loopback address to bind (127.255.255.255, where the phone's
                            broadcast arrives; the listen address when that is ::1)
  --discovery-port P        port to bind (6000), shared with other emulators; 0: system-chosen
  --answer-port P           port the answer is sent to, on the query's sender (7000)
  --discovery-id TEXT       the query text and protocol root (kx.controller.discovery)
  --discovery-version 1|2   1: answer with title and URL, 2: answer with a pairing code (1)
  --no-console-name         leave consoleName out of v1 answers
  --no-pairing-url          leave pairingUrl out of v1 answers
  --pairing-url URL         pairingUrl to announce (http[s]://<listen>:<port>)
  --pairing-code CODE       pairingCode of v2 answers (123456)
  --discovery-flood N       answers sent per query (1)

Run
  --scenario FILE           scenario to play for every phone (handshake only without one)
  --for S                   end the run after S seconds (no limit)
  --summary-json FILE       also write the summary there as JSON
  --help                    this text
The run also ends when the scenario says so, on an END control line, and on SIGINT or
SIGTERM; the summary is printed and the exit status is 0.
)";
}

}  // namespace kx::console_emulator
