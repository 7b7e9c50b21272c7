// Everything the emulator can be told at start; the command line fills the
// same record.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/json.h"
#include "service_emulator/console_registry.h"
#include "service_emulator/emulator_log.h"
#include "service_emulator/fault_table.h"

namespace kx::service_emulator {

struct EmulatorOptions {
  std::string host = "127.0.0.1";  // loopback only
  uint16_t port = 0;               // 0: the system chooses
  bool tls = false;                // HTTPS with a certificate made at start
  std::string certOut;             // where to write that certificate (PEM), when set
  // Host put into every punch order instead of the phone's reported address.
  std::string connectBackHost;
  // Expected header values; an empty text accepts any non-empty value.
  std::string expectedAppId;
  std::string expectedSkuId = "vovivavidid-evuzuzi";
  size_t bodyLimit = 64 * 1024;
  size_t headerLimit = 16 * 1024;
  // A request must arrive whole within this time, and an idle connection is
  // closed after it.
  std::chrono::milliseconds readTimeout{30000};
  // Limit for reaching a console's control port and sending the punch order.
  std::chrono::milliseconds punchTimeout{2000};
  std::vector<ConsoleEntry> consoles;
  std::map<std::string, Fault> faults;
  std::map<std::string, LightJSON::JSONPtr> content;
  LogSink logSink;  // stderr when empty
};

}  // namespace kx::service_emulator
