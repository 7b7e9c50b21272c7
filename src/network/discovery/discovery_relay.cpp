/*
 * Answers discovery queries with the connected console's description for as long as the session
 * lasts. Start subscribes to the session; the connected event stores the console, opens a socket
 * and begins the first receive, and each completed receive starts the next one until the socket is
 * closed. The handlers share State with the relay through a shared pointer and carry the round
 * they were started in, which tells them whether their socket is still the current one.
 */
#include "network/discovery/discovery_relay.h"

#include <boost/asio/ip/udp.hpp>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "json/json.h"
#include "network/console/protocol_validator.h"
#include "network/discovery/console_network_manager_relay_session.h"
#include "platform/log/log.h"
#include "platform/net/io_thread.h"
#include "platform/net/udp_socket.h"

namespace kx {

namespace asio = boost::asio;
using udp = asio::ip::udp;

struct DiscoveryRelay::State {
  explicit State(DiscoveryRelaySettings s) : settings(std::move(s)), query(ProtocolValidator::WS_PROTOCOL_ROOT) {}

  const DiscoveryRelaySettings settings;
  // The exact bytes a query must consist of, and also what sizes the receive buffer.
  const std::string query;

  mutable std::mutex udpClientLock;
  std::unique_ptr<udp::socket> udpClient;
  std::optional<ConsoleServer> currentConsoleServer;
  // Bumped at every open and close, so that a receive of an earlier socket
  // never starts one on the next.
  uint64_t round = 0;
  // Datagrams that reached the relay's socket since the relay was made.
  std::atomic<uint64_t> datagramsReceived{0};
};

namespace {

using State = DiscoveryRelay::State;

struct Receive {
  std::vector<char> buffer;
  udp::endpoint sender;
};

// Under udpClientLock.
void CloseLocked(State& state) {
  // Closing cancels the pending receive, but a handler that was already queued may still run; the
  // new round number makes it return.
  boost::system::error_code ignored;
  if (state.udpClient) state.udpClient->close(ignored);
  state.udpClient.reset();
  state.currentConsoleServer.reset();
  ++state.round;
}

void BeginReceiveLocked(const std::shared_ptr<State>& state, uint64_t round);

void EndReceive(const std::shared_ptr<State>& state, uint64_t round, const std::shared_ptr<Receive>& receive,
                const boost::system::error_code& ec, size_t bytes) {
  std::lock_guard<std::mutex> lock(state->udpClientLock);
  // Example: the first connection runs as round 1, a disconnect makes it 2 and a reconnect 3, so a
  // late handler carrying 1 stops here and the new socket keeps a single receive chain.
  if (state->round != round || !state->udpClient || ec == asio::error::operation_aborted) return;
  if (!ec) ++state->datagramsReceived;
  // The buffer holds one byte more than the query, so a longer datagram
  // (a trailing newline, say) never matches.
  const bool isQuery = !ec && bytes == state->query.size() &&
                       std::string_view(receive->buffer.data(), bytes) == state->query;
  if (isQuery && state->currentConsoleServer) {
    const std::string reply = LightJSON::JSON::Stringify(state->currentConsoleServer->ToJson());
    // The answer goes to the sender's address but to the configured reply port, not to the port
    // the query came from.
    udp::endpoint target(receive->sender.address(), state->settings.replyPort);
    boost::system::error_code ignored;
    state->udpClient->send_to(asio::buffer(reply), target, 0, ignored);
  }
  // Runs after errors, foreign datagrams and answered queries alike; without it the relay would go
  // deaf after one datagram.
  BeginReceiveLocked(state, round);
}

void BeginReceiveLocked(const std::shared_ptr<State>& state, uint64_t round) {
  // The handler's copy of this pointer keeps the buffer and the sender endpoint alive until the
  // receive completes.
  auto receive = std::make_shared<Receive>();
  receive->buffer.resize(state->query.size() + 1);
  state->udpClient->async_receive_from(asio::buffer(receive->buffer), receive->sender,
                                       [state, round, receive](const boost::system::error_code& ec, size_t bytes) {
                                         EndReceive(state, round, receive, ec, bytes);
                                       });
}

}  // namespace

DiscoveryRelay::DiscoveryRelay(DiscoveryRelaySettings settings, std::shared_ptr<IDiscoveryRelaySession> session)
    : session_(std::move(session)),
      io_(std::make_unique<net::IoThread>()),
      state_(std::make_shared<State>(std::move(settings))) {}

DiscoveryRelay::~DiscoveryRelay() {
  {
    std::lock_guard<std::mutex> lock(state_->udpClientLock);
    // The socket uses the context of io_, so it has to be destroyed before io_ is.
    CloseLocked(*state_);
  }
  io_.reset();
}

bool DiscoveryRelay::IsListening() const {
  std::lock_guard<std::mutex> lock(state_->udpClientLock);
  return state_->udpClient != nullptr;
}

uint16_t DiscoveryRelay::LocalPort() const {
  std::lock_guard<std::mutex> lock(state_->udpClientLock);
  if (!state_->udpClient) return 0;
  boost::system::error_code ec;
  udp::endpoint local = state_->udpClient->local_endpoint(ec);
  return ec ? 0 : local.port();
}

uint64_t DiscoveryRelay::DatagramsReceived() const { return state_->datagramsReceived.load(); }

void DiscoveryRelay::Start() {
  // A session given to the constructor takes precedence over the app's instance.
  if (!session_ && ConsoleNetworkManager::Instance) {
    session_ = std::make_shared<ConsoleNetworkManagerRelaySession>(ConsoleNetworkManager::Instance);
  }
  if (!session_) {
    log::Error("[DiscoveryRelay] Start - No console session to follow; the relay stays off.");
    return;
  }
  connected_ = session_->SubscribeConsoleConnected([this] { HandleOnConsoleConnected(); });
  disconnected_ = session_->SubscribeConsoleDisconnected([this] { HandleOnConsoleDisconnected(); });
}

void DiscoveryRelay::OnDestroy() {
  // The subscriptions go first, so that no connected event can open a socket again after the close
  // below.
  connected_.Reset();
  disconnected_.Reset();
  std::lock_guard<std::mutex> lock(state_->udpClientLock);
  CloseLocked(*state_);
}

void DiscoveryRelay::HandleOnConsoleConnected() {
  log::Info("Starting discovery relay server");
  // Read before the lock is taken, so session code does not run under udpClientLock.
  std::optional<ConsoleServer> console = session_->SessionConsole();
  std::lock_guard<std::mutex> lock(state_->udpClientLock);
  // Drops the socket of a connection that never reported its end. It also clears the stored
  // console, so the new one must be assigned after it.
  CloseLocked(*state_);
  state_->currentConsoleServer = std::move(console);
  std::string error;
  state_->udpClient = net::OpenUdpSocket(io_->context(), state_->settings.listenAddress, state_->settings.listenPort,
                                         {}, &error);
  if (!state_->udpClient) {
    // The session does not need the relay: it goes on without one.
    log::Error("[DiscoveryRelay] HandleOnConsoleConnected - Failed to start discovery relay server on port " +
               std::to_string(state_->settings.listenPort) + ": " + error);
    state_->currentConsoleServer.reset();
    return;
  }
  BeginReceiveLocked(state_, state_->round);
}

void DiscoveryRelay::HandleOnConsoleDisconnected() {
  log::Info("Stopping discovery relay server");
  std::lock_guard<std::mutex> lock(state_->udpClientLock);
  // Without a socket, as after a failed open, there is nothing to close and the round stays as it
  // is.
  if (state_->udpClient) CloseLocked(*state_);
}

}  // namespace kx
