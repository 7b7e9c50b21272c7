// Everything the console emulator can be told at start. The command line and
// the scenario's "console" block fill the same record; tests fill it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kx::console_emulator {

// Where datagrams broadcast on the loopback network arrive.
inline constexpr const char* kLoopbackBroadcast = "127.255.255.255";

// What the game says about itself in its handshake answer.
struct ConsoleIdentity {
  int protocolVersion = 5;
  std::string kxVersion = "kx2022";
  std::string titleId = "KXPA22001";
  std::string platformName = "PS4";
  std::string consoleName = "Kinexa Console Emulator";
};

// What to do when the phone's offered subprotocols do not contain ours.
enum class ProtocolMismatch : int32_t {
  Reject = 0,  // HTTP 400, no WebSocket
  Ignore = 1,  // upgrade without a Sec-WebSocket-Protocol header
};

struct EmulatorConfig {
  // WebSocket server. Every address the emulator binds, dials or answers must
  // be a loopback address.
  std::string listenAddress = "127.0.0.1";
  uint16_t port = 8080;  // the port a phone assumes when the answer has no pairing URL; 0: system-chosen
  std::string path = "/smartphone";
  std::string discoveryId = "kx.controller.discovery";
  // Protocol string announced in discovery answers and required as the
  // WebSocket subprotocol; empty means "v" + discoveryVersion + "." + discoveryId.
  std::string protocol;
  ProtocolMismatch protocolMismatch = ProtocolMismatch::Reject;

  bool tls = false;
  std::string certFile;  // load instead of generating (both or neither)
  std::string keyFile;
  std::string certOut;  // write the served certificate (PEM) here

  int maxPhones = 6;
  int firstPhoneId = 1;  // player slots are firstPhoneId .. firstPhoneId + maxPhones - 1
  size_t maxMessageBytes = 1024 * 1024;
  double upgradeTimeoutSeconds = 10;  // TLS handshake plus HTTP upgrade request
  double closeTimeoutSeconds = 5;     // close handshake, and the wait for sessions at the end

  // Punch: dial this "host:port" and serve the WebSocket server side over it.
  std::string punchConnect;
  int controlPort = -1;  // -1: no control port; 0: system-chosen
  std::string controlAddress = "127.0.0.1";
  std::string connectBackHost;  // replaces the host of every PUNCH order
  double punchConnectTimeoutSeconds = 5;

  // UDP discovery responder.
  bool discovery = true;
  // Empty: the listen address. The command line fills in kLoopbackBroadcast
  // for an IPv4 listen address.
  std::string discoveryBind;
  int discoveryPort = 6000;   // 0: system-chosen
  int answerPort = 7000;
  int discoveryVersion = 1;  // 1: answer by URL, 2: answer by pairing code
  bool answerConsoleName = true;
  bool answerPairingUrl = true;
  std::string pairingUrl;  // empty: built from the listen address and port
  std::string pairingCode = "123456";
  int discoveryFlood = 1;  // answers sent per query

  // Run.
  double forSeconds = 0;  // 0: no time limit
  std::string scenarioFile;
  std::string summaryJson;

  ConsoleIdentity identity;

  // The protocol string in force (see `protocol`).
  std::string EffectiveProtocol() const;
  std::string EffectiveDiscoveryBind() const;
};

struct CommandLine {
  EmulatorConfig config;
  // Names of the identity flags given explicitly; the scenario's "console"
  // block does not override them.
  std::set<std::string> givenIdentity;
  bool help = false;
};

// Fills a CommandLine from argv (argv[0] skipped). Gives no value and sets
// `error` on an unknown flag, a missing or malformed value, or a
// non-loopback address.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error);

// Checks the combinations that the parser cannot see one flag at a time.
bool ValidateConfig(const EmulatorConfig& config, std::string* error);

const char* UsageText();

}  // namespace kx::console_emulator
