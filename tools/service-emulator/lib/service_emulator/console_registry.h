// The consoles the emulator knows by pairing code, as the maker's service
// would after each console registered itself.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace kx::service_emulator {

struct ConsoleEntry {
  std::string pairingCode;  // digits
  std::string pairingUrl;   // answered as stored, trailing "/" included
  std::string tlsCertificate;
  std::string titleId;
  std::string displayName;
  bool requiresPunchPairing = false;
  // Control port of the console emulator that is asked to connect back to
  // the phone; port 0 means the console cannot be reached for punch pairing.
  std::string controlHost = "127.0.0.1";
  uint16_t controlPort = 0;
};

// Reads one console object:
//   {"pairingCode": "123456", "pairingUrl": "https://127.0.0.1:9443",
//    "tlsCertificate": "-----BEGIN CERTIFICATE-----...", "titleId": "...",
//    "displayName": "Living room", "requiresPunchPairing": true,
//    "control": "127.0.0.1:7001"}
// "control" may also be given as "controlPort" (number) with an optional
// "controlHost". The control host must be a loopback address.
std::optional<ConsoleEntry> ConsoleFromJson(const LightJSON::JSONPtr& json, std::string* error);
LightJSON::JSONPtr ConsoleToJson(const ConsoleEntry& entry);
// One object, an array of objects, or {"consoles": [...]}.
std::optional<std::vector<ConsoleEntry>> ConsolesFromJson(const LightJSON::JSONPtr& json, std::string* error);

class ConsoleRegistry {
 public:
  // Adds or replaces the entry with the same pairing code.
  void Register(ConsoleEntry entry);
  bool Remove(const std::string& pairingCode);
  void Clear();
  std::optional<ConsoleEntry> Find(const std::string& pairingCode) const;
  std::vector<ConsoleEntry> All() const;

 private:
  mutable std::mutex mutex_;
  std::vector<ConsoleEntry> entries_;
};

}  // namespace kx::service_emulator
