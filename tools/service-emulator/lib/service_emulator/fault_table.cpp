/*
 * Turns fault text into Fault values and back, and keeps one fault per route name. ParseFault
 * folds a comma-separated list into a single Fault, which the table stores under a route or under
 * "*". For is the lookup made while a request is served; it returns a copy, so a later Set or
 * Clear does not change a fault already in use.
 */
#include "service_emulator/fault_table.h"

#include <algorithm>

#include "service_emulator/http_types.h"

namespace kx::service_emulator {

namespace {

// Long enough for any test, short enough not to overflow anything.
constexpr long kMaxDelayMs = 24L * 3600 * 1000;

}  // namespace

// Kinds combine and a later one overwrites an earlier one of the same sort: "delay:500,503" waits
// 500 ms and then answers 503. On failure the result is nullopt and error, if given, says why.
std::optional<Fault> ParseFault(const std::string& text, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  Fault fault;
  size_t start = 0;
  bool any = false;
  // The bound is inclusive, so that empty text and a trailing comma still yield an empty kind and
  // are refused.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string kind = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    if (kind.empty()) {
      *error = "fault: empty kind in \"" + text + "\"";
      return std::nullopt;
    }
    any = true;
    if (kind == "none" || kind == "off") {
      // Resets what was read before it: "404,none" is empty, while "none,404" is 404.
      fault = Fault{};
    } else if (kind == "never") {
      fault.never = true;
    } else if (kind == "close") {
      fault.close = true;
    } else if (StartsWith(kind, "delay:") || StartsWith(kind, "slow:")) {
      std::string ms = kind.substr(kind.find(':') + 1);
      // The length limit comes before stol, so a long run of digits cannot overflow it.
      if (!IsDigits(ms) || ms.size() > 9 || std::stol(ms) > kMaxDelayMs) {
        *error = "fault: bad delay in \"" + kind + "\"";
        return std::nullopt;
      }
      fault.delay = std::chrono::milliseconds(std::stol(ms));
    } else if (IsDigits(kind) && kind.size() == 3 && std::stoi(kind) >= 200 && std::stoi(kind) <= 599) {
      fault.status = std::stoi(kind);
    } else {
      *error = "fault: unknown kind \"" + kind + "\" (a status, delay:MS, never, close or none)";
      return std::nullopt;
    }
  }
  if (!any) {
    *error = "fault: empty";
    return std::nullopt;
  }
  return fault;
}

// Writes "slow:" as "delay:" and an empty fault as "none", which ParseFault reads back.
std::string FaultToText(const Fault& fault) {
  std::string text;
  auto add = [&text](const std::string& part) {
    if (!text.empty()) text += ",";
    text += part;
  };
  if (fault.delay.count() > 0) add("delay:" + std::to_string(fault.delay.count()));
  if (fault.status != 0) add(std::to_string(fault.status));
  if (fault.never) add("never");
  if (fault.close) add("close");
  return text.empty() ? "none" : text;
}

const std::vector<std::string>& FaultRouteNames() {
  static const std::vector<std::string> names = {
      "*",     "session", "pairing-info", "initiate-punch-pairing", "tracking", "profiles", "songs",
      "items", "carousel", "ugc",         "push-register",          "assets"};
  return names;
}

bool IsFaultRoute(const std::string& route) {
  const auto& names = FaultRouteNames();
  return std::find(names.begin(), names.end(), route) != names.end();
}

void FaultTable::Set(const std::string& route, const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Empty faults are not stored, so setting "none" on a route makes it fall back to "*" instead of
  // shielding it.
  if (fault.Empty()) {
    faults_.erase(route);
  } else {
    faults_[route] = fault;
  }
}

void FaultTable::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

Fault FaultTable::For(const std::string& route) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(route);
  if (it != faults_.end()) return it->second;
  it = faults_.find("*");
  if (it != faults_.end()) return it->second;
  return Fault{};
}

std::map<std::string, Fault> FaultTable::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

}  // namespace kx::service_emulator
