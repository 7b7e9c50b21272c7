/*
 * Builds the TLS context, sockets and timers, then runs them all on one network thread until the
 * run ends. Connections, whether accepted by AcceptLoop or dialled by Punch, go through
 * StartSession, which tracks each session until its end callback removes it. The ways to end a run
 * meet in BeginEnd, which closes the listeners and sessions and leaves FinishWhenQuiet to stop the
 * io_context. Session, slot and ending state belongs to the network thread and has no lock; other
 * threads reach it by posting through RequestEnd and learn the outcome from flags under
 * finishMutex_.
 */
#include "console_emulator/emulator.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <fstream>

#include "console_emulator/awaitable.h"
#include "console_emulator/emulator_log.h"
#include "console_emulator/net_util.h"
#include "console_emulator/time_util.h"
#include "console_emulator/wire.h"

namespace kx::console_emulator {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// Completion handler for the spawned coroutines: a null pointer means a normal end. The exception
// is rethrown only to get at its text.
void LogFailure(std::exception_ptr error, const char* where) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    LogError(where, e.what());
  }
}

}  // namespace

ConsoleEmulator::ConsoleEmulator(EmulatorConfig config, Scenario scenario)
    : config_(std::move(config)), scenario_(std::move(scenario)) {}

ConsoleEmulator::~ConsoleEmulator() {
  // Joins the network thread, so nothing else uses these objects during the resets below. After a
  // failed Start there is no thread and this does nothing.
  Stop();
  // Sockets go before the io_context they belong to; what the io_context
  // still holds (the sessions' coroutines) goes with it, before the TLS
  // context that those sessions use.
  acceptor_.reset();
  control_.reset();
  discovery_.reset();
  forTimer_.reset();
  io_.reset();
  ssl_.reset();
}

// Does all the setup that can fail before the thread exists, so an error is returned directly to
// the caller. Coroutines spawned here do not run until the thread calls io_->run.
bool ConsoleEmulator::Start(std::string* error) {
  if (started_) {
    *error = "already started";
    return false;
  }
  if (!ValidateConfig(config_, error)) return false;
  // The hint of 1 tells Asio that a single thread will run this context.
  io_ = std::make_unique<asio::io_context>(1);

  if (config_.tls) {
    std::optional<TlsIdentity> identity;
    if (!config_.certFile.empty()) {
      identity = LoadTlsIdentity(config_.certFile, config_.keyFile, error);
    } else {
      std::vector<std::string> ips = {"127.0.0.1", "::1"};
      auto listen = LoopbackAddress(config_.listenAddress);
      if (listen && listen->to_string() != "127.0.0.1" && listen->to_string() != "::1") {
        ips.push_back(listen->to_string());
      }
      identity = MakeSelfSignedIdentity(ips, error);
    }
    if (!identity) return false;
    tlsIdentity_ = std::move(*identity);
    ssl_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    boost::system::error_code ec;
    // With these versions switched off, TLS 1.2 is the oldest a client can negotiate.
    ssl_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1,
                      ec);
    if (!ec) ssl_->use_certificate_chain(asio::buffer(tlsIdentity_.certificatePem), ec);
    if (!ec) ssl_->use_private_key(asio::buffer(tlsIdentity_.privateKeyPem), asio::ssl::context::pem, ec);
    if (ec) {
      *error = "the certificate or key cannot be used: " + ec.message();
      return false;
    }
    if (!config_.certOut.empty()) {
      std::ofstream out(config_.certOut, std::ios::binary | std::ios::trunc);
      out << tlsIdentity_.certificatePem;
      if (!out.good()) {
        *error = "cannot write the certificate to " + config_.certOut;
        return false;
      }
    }
  }

  // A punch target replaces the listener: acceptor_ stays null, which later code uses to tell the
  // two modes apart, and port_ is just the configured value.
  if (config_.punchConnect.empty()) {
    auto address = LoopbackAddress(config_.listenAddress);
    tcp::endpoint endpoint(*address, config_.port);
    acceptor_ = std::make_unique<tcp::acceptor>(*io_);
    boost::system::error_code ec;
    acceptor_->open(endpoint.protocol(), ec);
    if (!ec) acceptor_->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_->bind(endpoint, ec);
    if (!ec) acceptor_->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      *error = "cannot listen on " + UrlHost(*address) + ":" + std::to_string(config_.port) + ": " + ec.message();
      return false;
    }
    // The bound port, which differs from the configured one when that is 0. The announced URLs are
    // built from it.
    port_ = acceptor_->local_endpoint(ec).port();
  } else {
    port_ = config_.port;
  }

  if (config_.discovery) {
    discovery_ = std::make_unique<DiscoveryResponder>(io_->get_executor(), config_, recorder_);
    if (!discovery_->Open(error)) return false;
  }
  if (config_.controlPort >= 0) {
    // Punch is awaited inside the control connection's own coroutine. END goes through RequestEnd,
    // which only posts, so the control server is not closed while it is still handling the line.
    control_ = std::make_unique<ControlServer>(
        io_->get_executor(), config_, [this](HostPort target) { return Punch(std::move(target)); },
        [this] { RequestEnd("an END control line"); });
    if (!control_->Open(error)) return false;
  }

  slotTaken_.assign(static_cast<size_t>(config_.maxPhones), false);
  recorder_.SetStart(Clock::now());
  if (acceptor_) asio::co_spawn(*io_, AcceptLoop(), [](std::exception_ptr e) { LogFailure(e, "AcceptLoop"); });
  // Has to come after the listener is bound, because the announced pairing URL may contain port_.
  if (discovery_) discovery_->Start(wire::DiscoveryAnswer(config_, AnnouncedPairingUrl()));
  if (control_) control_->Start();
  if (config_.forSeconds > 0) {
    forTimer_ = std::make_unique<asio::steady_timer>(*io_, ToDuration(config_.forSeconds));
    forTimer_->async_wait([this](const boost::system::error_code& ec) {
      // Cancelling the timer in BeginEnd also calls this handler, with an error, and that must not
      // count as the time limit.
      if (!ec) BeginEnd("the time limit");
    });
  }
  if (!config_.punchConnect.empty()) {
    auto target = ParseHostPort(config_.punchConnect);
    if (!target) {
      *error = "--punch-connect expects HOST:PORT";
      return false;
    }
    asio::co_spawn(
        *io_,
        [this, target = *target]() -> asio::awaitable<void> {
          std::string failure = co_await Punch(target);
          if (failure.empty()) co_return;
          {
            // Stored before BeginEnd, so a caller that sees the run finished also sees the failed
            // punch.
            std::lock_guard lock(finishMutex_);
            punchFailed_ = true;
          }
          // With a control port the run goes on, since a later PUNCH line can still bring a
          // connection.
          if (!control_) BeginEnd("the punch dial failed");
        },
        [](std::exception_ptr e) { LogFailure(e, "Punch"); });
  }
  // Must be set before the thread starts: RequestEnd ignores calls until then, and an END line
  // could arrive as soon as the thread runs.
  started_ = true;
  thread_ = std::thread([this] {
    // Returns once FinishWhenQuiet stops the io_context; only then is the run reported as
    // finished.
    io_->run();
    std::lock_guard lock(finishMutex_);
    finished_ = true;
    finishCv_.notify_all();
  });
  return true;
}

void ConsoleEmulator::RequestEnd(std::string reason) {
  if (!io_ || !started_) return;
  // Posted because ending_ and sessions_ may be touched only on the network thread. A request made
  // after the thread has finished is queued but not run.
  asio::post(*io_, [this, reason = std::move(reason)]() mutable { BeginEnd(std::move(reason)); });
}

bool ConsoleEmulator::WaitFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(finishMutex_);
  // The predicate makes this return at once if the run ended before the call, and ignores spurious
  // wake-ups.
  return finishCv_.wait_for(lock, timeout, [this] { return finished_; });
}

bool ConsoleEmulator::Finished() const {
  std::lock_guard lock(finishMutex_);
  return finished_;
}

bool ConsoleEmulator::PunchFailed() const {
  std::lock_guard lock(finishMutex_);
  return punchFailed_;
}

// Can be called again, since a joined thread is no longer joinable. It must not be called on the
// network thread, which cannot join itself.
void ConsoleEmulator::Stop() {
  RequestEnd("stopped");
  if (thread_.joinable()) thread_.join();
}

uint16_t ConsoleEmulator::DiscoveryPort() const { return discovery_ ? discovery_->Port() : 0; }

uint16_t ConsoleEmulator::ControlPort() const { return control_ ? control_->Port() : 0; }

std::string ConsoleEmulator::WebSocketUrl() const {
  auto address = LoopbackAddress(config_.listenAddress);
  return std::string(config_.tls ? "wss://" : "ws://") + UrlHost(*address) + ":" + std::to_string(port_) + config_.path;
}

// A configured pairing URL is used unchanged; otherwise one is built from the listen address and
// the bound port, without the WebSocket path.
std::string ConsoleEmulator::AnnouncedPairingUrl() const {
  if (!config_.pairingUrl.empty()) return config_.pairingUrl;
  auto address = LoopbackAddress(config_.listenAddress);
  return std::string(config_.tls ? "https://" : "http://") + UrlHost(*address) + ":" + std::to_string(port_);
}

// Call after Start: the ports come from the bound sockets, and the null checks on acceptor_,
// discovery_ and control_ decide which lines appear.
std::vector<std::string> ConsoleEmulator::ReadyLines() const {
  std::vector<std::string> lines;
  if (acceptor_) {
    lines.push_back("listen " + WebSocketUrl());
  } else {
    lines.push_back("punch " + config_.punchConnect);
  }
  lines.push_back("protocol " + config_.EffectiveProtocol());
  if (discovery_) {
    auto address = LoopbackAddress(config_.EffectiveDiscoveryBind());
    lines.push_back("discovery " + UrlHost(*address) + ":" + std::to_string(discovery_->Port()));
    lines.push_back("answer-port " + std::to_string(config_.answerPort));
  }
  if (control_) {
    auto address = LoopbackAddress(config_.controlAddress);
    lines.push_back("control " + UrlHost(*address) + ":" + std::to_string(control_->Port()));
  }
  if (config_.tls && !config_.certOut.empty()) lines.push_back("certificate " + config_.certOut);
  return lines;
}

RunSummary ConsoleEmulator::Summary() const { return recorder_.Snapshot(Clock::now()); }

// Hands out the lowest free slot as a phone id, so a released id is reused first. With
// firstPhoneId 10 and only slot 1 free, it gives 11; with none free it gives nullopt.
std::optional<int> ConsoleEmulator::TakeSlot() {
  for (size_t i = 0; i < slotTaken_.size(); ++i) {
    if (!slotTaken_[i]) {
      slotTaken_[i] = true;
      return config_.firstPhoneId + static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// Reverses TakeSlot: with firstPhoneId 10, phone 11 frees slot 1. An id outside the slot range is
// ignored.
void ConsoleEmulator::ReleaseSlot(int phoneId) {
  long index = static_cast<long>(phoneId) - config_.firstPhoneId;
  if (index >= 0 && static_cast<size_t>(index) < slotTaken_.size()) slotTaken_[static_cast<size_t>(index)] = false;
}

void ConsoleEmulator::OnStepsFinished(int) {
  ++finishedPhones_;
  // An endAfterPhones of 0 leaves the run open however many phones finish.
  if (scenario_.endAfterPhones > 0 && finishedPhones_ >= scenario_.endAfterPhones) BeginEnd("the scenario is done");
}

void ConsoleEmulator::BeginEnd(std::string reason) {
  // Only the first reason is recorded; later requests, such as Stop after a time limit, have no
  // effect.
  if (ending_) return;
  ending_ = true;
  LogInfo("Run", "ending: " + reason);
  recorder_.SetEndReason(std::move(reason));
  boost::system::error_code ignored;
  if (acceptor_) acceptor_->close(ignored);
  if (discovery_) discovery_->Close();
  if (control_) control_->Close();
  if (forTimer_) forTimer_->cancel();
  // Shutdown must not call the session's end callback before it returns, because that callback
  // erases from the map being walked here.
  for (auto& [id, weak] : sessions_) {
    if (auto session = weak.lock()) session->Shutdown();
  }
  asio::co_spawn(*io_, FinishWhenQuiet(), [](std::exception_ptr e) { LogFailure(e, "FinishWhenQuiet"); });
}

asio::awaitable<void> ConsoleEmulator::FinishWhenQuiet() {
  // Allows one second more than the configured close timeout: 5 gives sessions 6 seconds to leave
  // the map.
  Clock::time_point deadline = Clock::now() + ToDuration(config_.closeTimeoutSeconds + 1);
  asio::steady_timer timer(*io_);
  while (!sessions_.empty() && Clock::now() < deadline) {
    timer.expires_after(std::chrono::milliseconds(20));
    co_await timer.async_wait(kTuple);
  }
  if (!sessions_.empty()) LogWarning("Run", std::to_string(sessions_.size()) + " sessions did not close in time");
  // Stops even with sessions left; their suspended coroutines are then destroyed along with the
  // io_context.
  io_->stop();
}

void ConsoleEmulator::StartSession(tcp::socket socket, std::string origin) {
  // A dial that was under way when the run began to end can still connect, and BeginEnd has
  // already gone through the sessions, so the socket is closed here.
  if (ending_) {
    boost::system::error_code ignored;
    socket.close(ignored);
    return;
  }
  std::shared_ptr<Session> session = MakeSession(*this, std::move(socket), ssl_.get(), origin);
  uint64_t id = nextSessionId_++;
  // Registered before Start so that the end callback finds its entry. The map holds a weak pointer
  // and does not keep the session alive.
  sessions_[id] = session;
  // With no listener and no control port nothing can bring another connection, so the run ends
  // with this session.
  bool punchOnly = origin == "punch" && !acceptor_ && !control_;
  session->Start([this, id, punchOnly] {
    sessions_.erase(id);
    if (punchOnly) BeginEnd("the punched session ended");
  });
}

asio::awaitable<void> ConsoleEmulator::AcceptLoop() {
  asio::steady_timer backoff(*io_);
  for (;;) {
    auto [ec, socket] = co_await acceptor_->async_accept(kTuple);
    // Tested before ec, so the accept aborted by BeginEnd ends the loop without a warning.
    if (ending_) co_return;
    if (ec) {
      if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) co_return;
      LogWarning("AcceptLoop", "accept failed: " + ec.message());
      backoff.expires_after(std::chrono::milliseconds(100));  // out of descriptors, say: do not spin
      co_await backoff.async_wait(kTuple);
      continue;
    }
    StartSession(std::move(socket), "listen");
  }
}

// Dials out and serves the phone over that connection; an empty result means connected, other text
// says what failed. Used for both the start-up target and PUNCH lines, so it does its own loopback
// check.
asio::awaitable<std::string> ConsoleEmulator::Punch(HostPort target) {
  auto address = LoopbackAddress(target.host);
  if (!address) co_return "not a loopback address: " + target.host;
  if (ending_) co_return "the run is ending";
  beast::tcp_stream stream(io_->get_executor());
  stream.expires_after(ToDuration(config_.punchConnectTimeoutSeconds));
  tcp::endpoint endpoint(*address, target.port);
  auto [ec] = co_await stream.async_connect(endpoint, kTuple);
  // Reached only after a real connection attempt: a refused address or an ending run is not
  // recorded, while a timeout counts as a failed punch.
  recorder_.OnPunch(!ec);
  std::string where = UrlHost(*address) + ":" + std::to_string(target.port);
  if (ec) {
    LogWarning("Punch", "cannot reach " + where + ": " + ec.message());
    co_return "cannot reach " + where + ": " + ec.message();
  }
  LogInfo("Punch", "connected to " + where + "; serving the WebSocket over it");
  // Clears the connect deadline before the socket is handed over, as it was meant for the dial
  // alone.
  stream.expires_never();
  StartSession(stream.release_socket(), "punch");
  co_return "";
}

}  // namespace kx::console_emulator
