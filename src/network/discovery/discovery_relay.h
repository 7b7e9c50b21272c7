// While the phone is connected to a console, answers the discovery queries
// of other phones on the console's behalf, so that a second phone finds the
// console even when the console's own answer does not reach it. Listens on
// the consoles' discovery port exactly from the session's connected event
// to its disconnected event, with a fresh socket for each connection.
//
// Threads: the socket is opened and closed on the frame thread and read and
// written by the socket thread, always under `udpClientLock`, which also
// guards `currentConsoleServer`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "network/discovery/discovery_relay_session.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace kx {

namespace net {
class IoThread;
}

struct DiscoveryRelaySettings {
  std::string listenAddress = "0.0.0.0";
  // The consoles' discovery port, where the other phones send their query.
  uint16_t listenPort = 6000;
  // Where the querying phone listens for answers.
  uint16_t replyPort = 7000;
};

class DiscoveryRelay : public Component {
 public:
  // `session` null: the app's session (ConsoleNetworkManager::Instance) as
  // found when the relay starts.
  explicit DiscoveryRelay(DiscoveryRelaySettings settings = {}, std::shared_ptr<IDiscoveryRelaySession> session = nullptr);
  ~DiscoveryRelay() override;

  bool IsListening() const;
  // Port of the open socket, 0 when none.
  uint16_t LocalPort() const;
  // Datagrams (other phones' queries) that reached the relay since it was made.
  uint64_t DatagramsReceived() const;

  struct State;  // shared with the socket thread's handlers

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void HandleOnConsoleConnected();
  void HandleOnConsoleDisconnected();

  std::shared_ptr<IDiscoveryRelaySession> session_;
  std::unique_ptr<net::IoThread> io_;
  std::shared_ptr<State> state_;
  Subscription connected_;
  Subscription disconnected_;
};

}  // namespace kx
