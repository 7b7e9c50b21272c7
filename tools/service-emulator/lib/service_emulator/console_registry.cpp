/*
 * Reads console descriptions from JSON, checks them, and keeps them in a list looked up by pairing
 * code. Parsing and storing are separate: the JSON functions touch no shared state and hand back
 * finished entries or a reason for refusal, and the registry takes entries as they come, without
 * checking them again. The registry's methods each hold its one mutex for their whole run and
 * return copies, so callers never hold a reference into the list.
 */
#include "service_emulator/console_registry.h"

#include <cmath>

#include "service_emulator/http_types.h"

namespace kx::service_emulator {

namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;

bool ReadText(const JSON& object, const char* key, bool required, std::string* out, std::string* error) {
  JSONPtr value = object.GetField(key);
  if (!value) {
    if (required) *error = std::string("console: missing \"") + key + "\"";
    return !required;
  }
  if (!value->IsString()) {
    *error = std::string("console: \"") + key + "\" must be a string";
    return false;
  }
  *out = value->StringValue();
  return true;
}

bool ParseControl(const std::string& text, ConsoleEntry* entry, std::string* error) {
  // Splitting at the last colon leaves those of an IPv6 address in the host: "[::1]:7001" gives
  // "[::1]" and 7001, and the brackets are then dropped.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || !IsDigits(text.substr(colon + 1))) {
    *error = "console: \"control\" must read host:port";
    return false;
  }
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // Cutting to six digits keeps stoul from throwing on overflow, and six are enough to exceed
  // 65535: 99999999999999999999 is read as 999999 and refused.
  unsigned long port = std::stoul(text.substr(colon + 1).substr(0, 6));
  if (port == 0 || port > 65535) {
    *error = "console: control port out of range";
    return false;
  }
  entry->controlHost = host;
  entry->controlPort = static_cast<uint16_t>(port);
  return true;
}

}  // namespace

std::optional<ConsoleEntry> ConsoleFromJson(const JSONPtr& json, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (!json || !json->IsObject()) {
    *error = "console: expected an object";
    return std::nullopt;
  }
  ConsoleEntry entry;
  // The chain stops at the first field that fails, so error holds that field's message.
  if (!ReadText(*json, "pairingCode", true, &entry.pairingCode, error) ||
      !ReadText(*json, "pairingUrl", false, &entry.pairingUrl, error) ||
      !ReadText(*json, "tlsCertificate", false, &entry.tlsCertificate, error) ||
      !ReadText(*json, "titleId", false, &entry.titleId, error) ||
      !ReadText(*json, "displayName", false, &entry.displayName, error)) {
    return std::nullopt;
  }
  if (!IsDigits(entry.pairingCode) || entry.pairingCode.size() > 16) {
    *error = "console: \"pairingCode\" must be 1 to 16 digits";
    return std::nullopt;
  }
  if (JSONPtr punch = json->GetField("requiresPunchPairing")) {
    if (!punch->IsBool()) {
      *error = "console: \"requiresPunchPairing\" must be true or false";
      return std::nullopt;
    }
    entry.requiresPunchPairing = punch->BoolValue();
  }
  std::string control;
  if (!ReadText(*json, "control", false, &control, error)) return std::nullopt;
  // A non-empty "control" wins, and "controlPort" and "controlHost" are then not looked at. An
  // empty one counts as absent.
  if (!control.empty()) {
    if (!ParseControl(control, &entry, error)) return std::nullopt;
  } else if (JSONPtr port = json->GetField("controlPort")) {
    // A value that is not a number becomes -1 and fails the range check, so a wrong type and a
    // wrong number share one message.
    double value = port->IsNumber() ? port->NumberValue() : -1;
    if (value < 1 || value > 65535 || std::floor(value) != value) {
      *error = "console: \"controlPort\" must be a port number";
      return std::nullopt;
    }
    entry.controlPort = static_cast<uint16_t>(value);
    if (!ReadText(*json, "controlHost", false, &entry.controlHost, error)) return std::nullopt;
  }
  // Stands after both ways of giving the address so that neither gets round it. Without a port
  // there is no control address to check.
  if (entry.controlPort != 0 && !IsLoopbackHost(entry.controlHost)) {
    *error = "console: control host " + entry.controlHost + " is not a loopback address";
    return std::nullopt;
  }
  return entry;
}

JSONPtr ConsoleToJson(const ConsoleEntry& entry) {
  auto json = JSON::Object();
  json->SetField("pairingCode", entry.pairingCode);
  json->SetField("pairingUrl", entry.pairingUrl);
  json->SetField("tlsCertificate", entry.tlsCertificate);
  json->SetField("titleId", entry.titleId);
  json->SetField("displayName", entry.displayName);
  json->SetField("requiresPunchPairing", entry.requiresPunchPairing);
  // Port 0 means no control address, so the key is left out, and reading the object back gives
  // port 0 again. An IPv6 host is written without brackets, which ParseControl still splits
  // correctly at the last colon.
  if (entry.controlPort != 0) {
    json->SetField("control", entry.controlHost + ":" + std::to_string(entry.controlPort));
  }
  return json;
}

std::optional<std::vector<ConsoleEntry>> ConsolesFromJson(const JSONPtr& json, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (!json) {
    *error = "consoles: not JSON";
    return std::nullopt;
  }
  JSONPtr list = json;
  if (json->IsObject() && json->HasField("consoles")) list = json->GetField("consoles");
  std::vector<ConsoleEntry> entries;
  // An empty array gives an empty list, which is a success; one bad element fails the whole call.
  // Anything that is not an array is tried as a single console, so {"consoles": {...}} works too.
  if (list && list->IsArray()) {
    for (const JSONPtr& item : list->Elements()) {
      auto entry = ConsoleFromJson(item, error);
      if (!entry) return std::nullopt;
      entries.push_back(std::move(*entry));
    }
    return entries;
  }
  auto entry = ConsoleFromJson(list, error);
  if (!entry) return std::nullopt;
  entries.push_back(std::move(*entry));
  return entries;
}

void ConsoleRegistry::Register(ConsoleEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Search and insertion happen under one lock, so two threads cannot both add the same code. Find
  // and Remove stop at the first match and rely on codes being unique. A replaced entry keeps its
  // place in the list.
  for (ConsoleEntry& existing : entries_) {
    if (existing.pairingCode == entry.pairingCode) {
      existing = std::move(entry);
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

bool ConsoleRegistry::Remove(const std::string& pairingCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->pairingCode == pairingCode) {
      // Erasing invalidates the iterator, so the loop must be left at once.
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

void ConsoleRegistry::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

std::optional<ConsoleEntry> ConsoleRegistry::Find(const std::string& pairingCode) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const ConsoleEntry& entry : entries_) {
    if (entry.pairingCode == pairingCode) return entry;
  }
  return std::nullopt;
}

std::vector<ConsoleEntry> ConsoleRegistry::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

}  // namespace kx::service_emulator
