/*
 * Turns the program's arguments into an options record, one flag at a time from left to right, and
 * stops at the first one it cannot accept. Each flag's text goes through small helpers that check
 * it strictly, and JSON files named by flags are read and parsed on the spot, so a bad file fails
 * here and not after the start. Failures travel as an empty result with the reason in the caller's
 * error string. Nothing is kept between calls, and options already read are dropped on failure.
 */
#include "service_emulator/command_line.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "service_emulator/content_store.h"
#include "service_emulator/http_types.h"

namespace kx::service_emulator {

namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// Opens in binary so the bytes arrive unchanged on every platform. An empty file counts as read
// and gives empty text.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *text = out.str();
  return true;
}

JSONPtr ReadJsonFile(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadFile(path, &text)) {
    *error = "cannot read " + path;
    return nullptr;
  }
  JSONPtr json = JSON::TryParse(text);
  if (!json) *error = path + " is not JSON";
  return json;
}

// Accepts a finite number within low and high, both included, and writes out only on success.
// std::stod throws both on text that is no number and on one too large for a double, hence the
// catch.
bool ParseNumber(const std::string& text, double low, double high, double* out) {
  if (text.empty()) return false;
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  // std::stod stops at the first character it cannot use: "80x" gives 80 with used 2, and
  // comparing that with the length 3 rejects it. isfinite is needed because stod also reads "nan",
  // which would pass both range comparisons.
  if (used != text.size() || !std::isfinite(value) || value < low || value > high) return false;
  *out = value;
  return true;
}

bool SplitPair(const std::string& text, std::string* name, std::string* value) {
  // Splits at the first '=', so a value may contain more of them: "songs=a=b.json" gives songs and
  // a=b.json. An empty name is refused, an empty value is not.
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *name = text.substr(0, eq);
  *value = text.substr(eq + 1);
  return true;
}

}  // namespace

std::string UsageText() {
  // The defaults shown here are plain text; a change to kDefaultProgramPort must be repeated in
  // the --port line.
  return "usage: kx-service-emulator [flags]\n"
         "  --host HOST              loopback address to listen on (127.0.0.1)\n"
         "  --port N                 port; 0 lets the system choose (8642, the app's default)\n"
         "  --tls                    serve HTTPS with a certificate made at start\n"
         "  --cert-out FILE          write that certificate (PEM) to FILE\n"
         "  --consoles FILE          consoles to register (JSON object, array or {\"consoles\": [...]})\n"
         "  --connect-back-host HOST host put into punch orders instead of the phone's address\n"
         "  --fault ROUTE=KIND       fault switch; KIND: a status, delay:MS, never, close, none,\n"
         "                           or several joined by ','; ROUTE: * or a route name\n"
         "  --content NAME=FILE      replace the songs, items, profiles or carousel answer\n"
         "  --record FILE            write the request log (JSON) to FILE at exit\n"
         "  --for SECONDS            stop after SECONDS (default: on SIGINT or SIGTERM)\n"
         "  --app-id ID              accept only this Crv-AppId (default: any)\n"
         "  --sku-id ID              accept only this X-SkuId; empty accepts any (vovivavidid-evuzuzi)\n"
         "  --body-limit BYTES       largest request body (65536)\n"
         "  --read-timeout MS        time for a request to arrive whole (30000)\n"
         "  --punch-timeout MS       time to hand a punch order to a console (2000)\n"
         "fault routes: session pairing-info initiate-punch-pairing tracking profiles songs items\n"
         "              carousel ugc push-register assets *\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
  // Lets a caller pass null for error while the code below writes through the pointer without
  // checking.
  std::string scratch;
  if (!error) error = &scratch;
  CommandLine line;
  EmulatorOptions& o = line.options;
  // A program started by hand serves where the app looks by default.
  o.port = kDefaultProgramPort;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::string value;
    bool inlineValue = false;
    // Splits --flag=value at the first '=', so "--fault=songs=503" becomes --fault with the value
    // songs=503, which SplitPair then divides again.
    if (StartsWith(flag, "--") && flag.find('=') != std::string::npos) {
      value = flag.substr(flag.find('=') + 1);
      flag = flag.substr(0, flag.find('='));
      inlineValue = true;
    }
    // Yields the flag's value from either form, --port=9000 or --port 9000. In the second it
    // advances i, so the loop does not read the value as a flag; it must therefore be called just
    // once per flag.
    auto take = [&](std::string* out) {
      if (inlineValue) {
        *out = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        *error = flag + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    auto milliseconds = [&](std::chrono::milliseconds* out) {
      std::string text;
      double ms = 0;
      if (!take(&text)) return false;
      // The range is 1 ms to one day. A fraction is cut off, so 1.9 becomes 1, and the lower bound
      // keeps the result from becoming 0.
      if (!ParseNumber(text, 1, 86400000, &ms)) {
        *error = flag + ": expected milliseconds, got \"" + text + "\"";
        return false;
      }
      *out = std::chrono::milliseconds(static_cast<long>(ms));
      return true;
    };
    std::string text;
    double number = 0;
    if (flag == "--help" || flag == "-h") {
      // Parsing goes on after --help, so a bad flag behind it still makes the call fail.
      line.help = true;
    } else if (flag == "--host") {
      if (!take(&o.host)) return std::nullopt;
      if (!IsLoopbackHost(o.host)) {
        *error = "--host: " + o.host + " is not a loopback address";
        return std::nullopt;
      }
    } else if (flag == "--port") {
      if (!take(&text)) return std::nullopt;
      // The range makes the cast to uint16_t below lossless, and the floor comparison turns away
      // fractions such as 80.5.
      if (!ParseNumber(text, 0, 65535, &number) || std::floor(number) != number) {
        *error = "--port: expected 0 to 65535, got \"" + text + "\"";
        return std::nullopt;
      }
      o.port = static_cast<uint16_t>(number);
    } else if (flag == "--tls") {
      o.tls = true;
    } else if (flag == "--cert-out") {
      if (!take(&o.certOut)) return std::nullopt;
    } else if (flag == "--consoles") {
      if (!take(&text)) return std::nullopt;
      JSONPtr json = ReadJsonFile(text, error);
      if (!json) return std::nullopt;
      auto consoles = ConsolesFromJson(json, error);
      // ConsolesFromJson knows nothing of the file, so its path is put in front of the message.
      if (!consoles) {
        *error = text + ": " + *error;
        return std::nullopt;
      }
      // Appends, so --consoles may be repeated and the files add up. --fault and --content instead
      // assign by name, where the last one given wins.
      o.consoles.insert(o.consoles.end(), consoles->begin(), consoles->end());
    } else if (flag == "--connect-back-host") {
      if (!take(&o.connectBackHost)) return std::nullopt;
      if (!IsLoopbackHost(o.connectBackHost)) {
        *error = "--connect-back-host: " + o.connectBackHost + " is not a loopback address";
        return std::nullopt;
      }
    } else if (flag == "--fault") {
      std::string route, kind;
      if (!take(&text)) return std::nullopt;
      if (!SplitPair(text, &route, &kind)) {
        *error = "--fault: expected ROUTE=KIND, got \"" + text + "\"";
        return std::nullopt;
      }
      if (!IsFaultRoute(route)) {
        *error = "--fault: unknown route \"" + route + "\"";
        return std::nullopt;
      }
      auto fault = ParseFault(kind, error);
      if (!fault) return std::nullopt;
      o.faults[route] = *fault;
    } else if (flag == "--content") {
      std::string name, path;
      if (!take(&text)) return std::nullopt;
      if (!SplitPair(text, &name, &path) || !ContentStore::IsName(name)) {
        *error = "--content: expected songs|items|profiles|carousel=FILE, got \"" + text + "\"";
        return std::nullopt;
      }
      JSONPtr json = ReadJsonFile(path, error);
      if (!json) return std::nullopt;
      o.content[name] = json;
    } else if (flag == "--record") {
      if (!take(&line.recordFile)) return std::nullopt;
    } else if (flag == "--for") {
      if (!take(&text)) return std::nullopt;
      // The lower bound is above zero because a forSeconds of 0 means running until a signal;
      // "--for 0" is refused rather than taken as no limit. The number goes straight into the
      // result, which is dropped if a later flag fails.
      if (!ParseNumber(text, 0.001, 31.0 * 24 * 3600, &line.forSeconds)) {
        *error = "--for: expected seconds, got \"" + text + "\"";
        return std::nullopt;
      }
    } else if (flag == "--app-id") {
      if (!take(&o.expectedAppId)) return std::nullopt;
    } else if (flag == "--sku-id") {
      if (!take(&o.expectedSkuId)) return std::nullopt;
    } else if (flag == "--body-limit") {
      if (!take(&text)) return std::nullopt;
      // From 0 to 64 MiB, a bound that also keeps the cast to size_t in range.
      if (!ParseNumber(text, 0, 64.0 * 1024 * 1024, &number)) {
        *error = "--body-limit: expected bytes, got \"" + text + "\"";
        return std::nullopt;
      }
      o.bodyLimit = static_cast<size_t>(number);
    } else if (flag == "--read-timeout") {
      if (!milliseconds(&o.readTimeout)) return std::nullopt;
    } else if (flag == "--punch-timeout") {
      if (!milliseconds(&o.punchTimeout)) return std::nullopt;
    } else {
      *error = "unknown flag " + args[i];
      return std::nullopt;
    }
  }
  return line;
}

}  // namespace kx::service_emulator
