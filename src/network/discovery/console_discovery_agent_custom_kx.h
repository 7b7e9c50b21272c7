// The UDP broadcast agent: sends the discovery identifier from the phone's
// port to the consoles' port every query period for one round, and collects
// the consoles' JSON answers.
//
// Threads: the socket thread (receives, the periodic query, the end of the
// round) only moves datagrams into a locked, bounded pending list and sets
// the completion flag, and then wakes the frame loop; Update, on the frame
// thread, turns them into descriptors and raises the events.
// `_udpClientLock` guards the socket, the timers and the completion flag;
// `_pendingConsolesLock` the pending list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "network/console/console_server.h"
#include "network/discovery/console_discovery_agent.h"
#include "network/discovery/discovery_settings.h"

namespace kx {

namespace net {
class IoThread;
}

class ConsoleDiscoveryAgentCustomKX final : public ConsoleDiscoveryAgent {
 public:
  explicit ConsoleDiscoveryAgentCustomKX(DiscoverySettings settings = {});
  // Closes the socket and stops the socket thread.
  ~ConsoleDiscoveryAgentCustomKX() override;

  // Opens the socket, starts receiving, sends the first query and starts
  // the query and end-of-round timers. A socket that cannot be opened is
  // logged and the agent completes at the next Update, so the round ends.
  void Discover() override;
  // Stops both timers and closes the socket; the agent completes at the
  // next Update. Also what the end-of-round timer runs.
  void Cancel() override;
  void Update() override;
  // Idle until an answer or the end of the round is handed over: the
  // queries go out from the socket thread's own timer.
  double IdleSeconds() const override;
  void Dispose() override {}
  DiscoveryTraffic Traffic() const override;

  // A discovery answer (datagram bytes and the sender's dotted address) as a
  // checked descriptor, or none (with the reason logged) when it is not
  // UTF-8 text, not JSON, names an unknown title, or carries a protocol
  // without a readable version. Answers of a later or unknown protocol and
  // pairing-code answers without a code are logged and still given.
  static std::optional<ConsoleServer> ConvertMessageToConsoleServer(std::string_view datagram,
                                                                    const std::string& sourceIp);
  // The protocol checks of a converted answer; throws on the failures above.
  static void ValidateServerEntry(const ConsoleServer& server);

  // Port of the round's socket, 0 when none is open.
  uint16_t LocalPort() const;
  const DiscoverySettings& settings() const;

  struct State;  // shared with the socket thread's handlers

 private:
  std::unique_ptr<net::IoThread> io_;
  std::shared_ptr<State> state_;
  bool consoleLimitLogged_ = false;
};

}  // namespace kx
