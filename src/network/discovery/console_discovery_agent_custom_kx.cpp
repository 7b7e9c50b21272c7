/*
 * Asks for consoles by UDP broadcast and turns the answers into console entries, split over two
 * threads. On the IO thread, one timer repeats the query, another ends the round, and a receive
 * loop filters datagrams onto a bounded list. On the frame thread, Update takes that list, parses
 * the messages, drops repeats and raises the events. Both sides meet in State, which the
 * asynchronous handlers share by pointer so that it can outlive the agent. One lock guards the
 * socket, timers and round number, another the waiting datagrams, and frameWork tells the frame
 * loop that there is something to take.
 */
#include "network/discovery/console_discovery_agent_custom_kx.h"

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "json/json.h"
#include "network/console/protocol_validator.h"
#include "network/console/title_database.h"
#include "network/console/validation_error.h"
#include "platform/engine/frame_wake.h"
#include "platform/log/log.h"
#include "platform/net/io_thread.h"
#include "platform/net/udp_socket.h"

namespace kx {

namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

constexpr const char* kTag = "[ConsoleDiscoveryAgentCustomKX] ";

struct PendingDatagram {
  std::string bytes;
  std::string sourceIp;
  bool operator==(const PendingDatagram&) const = default;
};

// One receive in flight: its buffer and sender, kept by the handler so that
// a receive that outlives its round writes into memory of its own.
struct Receive {
  std::vector<char> buffer;
  udp::endpoint sender;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t cp = 0;
    // The high bits of the first byte give the length, its low bits the start of the code point:
    // for C3 A9, C3 & 1F is 3, and (3 << 6) | 29 gives E9, all in hexadecimal. A continuation byte
    // in first place matches none of the masks and is refused.
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Checked before the following bytes are read, so a character cut off at the end of the text
    // is refused and nothing past the end is touched.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = byte(i + k);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 AF decodes to 2F,
    // below the 80 that two bytes require, so this overlong form is refused.
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// What a datagram must look like before it may wait for the frame thread:
// UTF-8 text that starts like a JSON object. The full reading comes later.
bool LooksLikeAnAnswer(std::string_view bytes) {
  size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || bytes[first] != '{') return false;
  return IsUtf8(bytes);
}

}  // namespace

struct ConsoleDiscoveryAgentCustomKX::State {
  explicit State(DiscoverySettings s) : settings(std::move(s)), query(ProtocolValidator::WS_PROTOCOL_ROOT) {}

  const DiscoverySettings settings;
  const std::string query;

  // Guards the socket, both timers, the completion flag, the destination and the round number.
  // Where both locks are held, as in Discover, this one is taken first; taking them the other way
  // round elsewhere could deadlock.
  std::mutex _udpClientLock;
  std::unique_ptr<udp::socket> _udpClient;
  std::unique_ptr<asio::steady_timer> _broadcastTimer;
  std::unique_ptr<asio::steady_timer> _completedTimer;
  bool _isCompleted = false;
  udp::endpoint destination;
  // Bumped at every open and close, so that handlers of an earlier round
  // (aborted or already queued) leave the current one alone.
  uint64_t round = 0;

  std::mutex _pendingConsolesLock;
  std::vector<PendingDatagram> _pendingConsoles;
  // Set once a datagram is pending or the round completed, until the frame
  // thread's next Update takes them; read without either lock.
  std::atomic<bool> frameWork{false};
  size_t droppedDatagrams = 0;
  size_t rejectedDatagrams = 0;

  // Since the agent was made; lastError under _udpClientLock.
  std::atomic<uint64_t> queriesSent{0};
  std::atomic<uint64_t> queryFailures{0};
  std::atomic<uint64_t> datagramsReceived{0};
  std::string lastError;
};

namespace {

using State = ConsoleDiscoveryAgentCustomKX::State;

// After handing something to the frame thread, with neither lock held: the
// first hand-over since the last Update wakes the frame loop.
void MarkFrameWork(State& state) {
  // Only the change from false to true wakes the loop: three datagrams between two Updates cause
  // one wake.
  if (!state.frameWork.exchange(true, std::memory_order_acq_rel)) WakeFrameThread();
}

// Under _udpClientLock.
void CloseLocked(State& state) {
  boost::system::error_code ignored;
  // Cancelling makes waiting handlers run with an error code; a handler already queued as
  // successful is stopped by the round number raised below.
  if (state._broadcastTimer) state._broadcastTimer->cancel();
  if (state._completedTimer) state._completedTimer->cancel();
  state._broadcastTimer.reset();
  state._completedTimer.reset();
  if (state._udpClient) state._udpClient->close(ignored);
  state._udpClient.reset();
  ++state.round;
}

// Under _udpClientLock, with the socket open.
void SendBroadcastMessageLocked(State& state) {
  boost::system::error_code ec;
  state._udpClient->send_to(asio::buffer(state.query), state.destination, 0, ec);
  if (ec) {
    ++state.queryFailures;
    state.lastError = ec.message();
    log::Error(std::string(kTag) + "SendBroadcastMessage - Failed to broadcast public key! Error: " + ec.message());
    return;
  }
  ++state.queriesSent;
  log::Info(std::string(kTag) + "SendBroadcastMessage - Sent " + state.query + " to " +
            state.destination.address().to_string() + ":" + std::to_string(state.destination.port()));
}

void SendBroadcastMessage(State& state) {
  std::lock_guard<std::mutex> lock(state._udpClientLock);
  if (state._udpClient) SendBroadcastMessageLocked(state);
}

// What Cancel and the end of the round do.
void CancelRound(State& state) {
  {
    std::lock_guard<std::mutex> lock(state._udpClientLock);
    // Without a socket the round is already over; returning here keeps a second Cancel from
    // reporting another completion.
    if (!state._udpClient) return;
    CloseLocked(state);
    state._isCompleted = true;
  }
  MarkFrameWork(state);
}

// Under _udpClientLock.
void ArmBroadcastTimerLocked(const std::shared_ptr<State>& state, uint64_t round) {
  asio::steady_timer& timer = *state->_broadcastTimer;
  // Counted from the last due time and not from now, so a handler that runs late does not shift
  // the later queries: with a period of 2 s from 10 s they are due at 12, 14 and 16 s, even if the
  // one at 12 ran at 12.3.
  timer.expires_at(timer.expiry() + state->settings.queryPeriod);
  timer.async_wait([state, round](const boost::system::error_code& ec) {
    if (ec) return;
    std::lock_guard<std::mutex> lock(state->_udpClientLock);
    if (state->round != round || !state->_udpClient || !state->_broadcastTimer) return;
    SendBroadcastMessageLocked(*state);
    ArmBroadcastTimerLocked(state, round);
  });
}

void BeginReceiveLocked(const std::shared_ptr<State>& state, uint64_t round);

// Under _pendingConsolesLock: whether a datagram of `sender` may wait. Each
// sender holds at most its share, its newest datagrams (a console's answer
// that follows a burst of junk from the same host is kept); when the list
// is full, the sender holding the most gives up its newest datagram to a
// sender holding fewer.
bool TakeSlot(State& state, const std::string& sender) {
  auto& pending = state._pendingConsoles;
  auto heldBy = [&](const std::string& who) {
    return static_cast<size_t>(
        std::count_if(pending.begin(), pending.end(), [&](const PendingDatagram& d) { return d.sourceIp == who; }));
  };
  const size_t mine = heldBy(sender);
  if (mine >= state.settings.maxPendingPerSender) {
    // A share of 0 means nothing may wait, and there is no older datagram to erase.
    if (mine == 0) return false;
    pending.erase(std::find_if(pending.begin(), pending.end(),
                               [&](const PendingDatagram& d) { return d.sourceIp == sender; }));
    ++state.droppedDatagrams;
    return true;
  }
  if (pending.size() < state.settings.maxPendingDatagrams) return true;
  std::string greediest;
  size_t most = 0;
  for (const PendingDatagram& d : pending) {
    size_t held = heldBy(d.sourceIp);
    if (held > most) {
      most = held;
      greediest = d.sourceIp;
    }
  }
  // Giving up a slot must not leave the other sender with less than this one. With 2 held here and
  // 3 there the newcomer is refused, as a swap would just turn the counts round; with 4 there,
  // both end at 3. A sender that is itself the greediest is refused as well.
  if (most <= mine + 1) return false;
  auto newest = std::find_if(pending.rbegin(), pending.rend(),
                             [&](const PendingDatagram& d) { return d.sourceIp == greediest; });
  // A reverse iterator's base lies one element further on, so it is stepped once before it is
  // converted to point at the datagram found.
  pending.erase(std::next(newest).base());
  ++state.droppedDatagrams;
  return true;
}

void EndAsyncReceive(const std::shared_ptr<State>& state, uint64_t round, const std::shared_ptr<Receive>& receive,
                     const boost::system::error_code& ec, size_t bytes) {
  // A closed socket (the round's end) or any other receive failure ends the
  // loop without a word.
  if (ec) return;
  {
    std::lock_guard<std::mutex> lock(state->_udpClientLock);
    // A successful receive may have been queued before the round closed; its datagram belongs to
    // no open round and is not even counted.
    if (state->round != round || !state->_udpClient) return;
  }
  ++state->datagramsReceived;
  const size_t limit = state->settings.maxDatagramBytes;
  if (bytes == 0) {
    log::Info(std::string(kTag) +
              "EndAsyncReceive - Byte message is empty, received nothing from UDP Client!");
  } else if (bytes > limit) {
    log::Error(std::string(kTag) + "EndAsyncReceive - Dropped a datagram from " +
               receive->sender.address().to_string() + ": longer than " + std::to_string(limit) + " bytes.");
  } else if (!LooksLikeAnAnswer(std::string_view(receive->buffer.data(), bytes))) {
    // Only counted, for the warning of the next Update: junk wakes no frame.
    std::lock_guard<std::mutex> lock(state->_pendingConsolesLock);
    ++state->rejectedDatagrams;
  } else {
    PendingDatagram datagram{std::string(receive->buffer.data(), bytes), receive->sender.address().to_string()};
    bool queued = false;
    {
      std::lock_guard<std::mutex> lock(state->_pendingConsolesLock);
      auto& pending = state->_pendingConsoles;
      // A console repeating itself between two frames is one answer.
      if (std::find(pending.begin(), pending.end(), datagram) == pending.end()) {
        if (!TakeSlot(*state, datagram.sourceIp)) {
          // TakeSlot counts a datagram it evicts, this line the one it turns away, so a loss is
          // counted once.
          ++state->droppedDatagrams;
        } else {
          pending.push_back(std::move(datagram));
          queued = true;
        }
      }
    }
    // Done after the lock is released, and not for a repeat or a refused datagram, which give
    // Update nothing new to read.
    if (queued) MarkFrameWork(*state);
  }
  // The next receive starts once this datagram is dealt with, so a round has one in flight at a
  // time; the round is checked again because the lock was free in between.
  std::lock_guard<std::mutex> lock(state->_udpClientLock);
  if (state->round == round && state->_udpClient) BeginReceiveLocked(state, round);
}

void BeginReceiveLocked(const std::shared_ptr<State>& state, uint64_t round) {
  try {
    auto receive = std::make_shared<Receive>();
    // One byte more than allowed, so that a longer datagram shows.
    receive->buffer.resize(state->settings.maxDatagramBytes + 1);
    state->_udpClient->async_receive_from(
        asio::buffer(receive->buffer), receive->sender,
        [state, round, receive](const boost::system::error_code& ec, size_t bytes) {
          EndAsyncReceive(state, round, receive, ec, bytes);
        });
  } catch (...) {
    // The receive loop ends here, but the timers go on: queries are still sent and the round still
    // completes on time.
    log::Error(std::string(kTag) + "BeginAsyncReceive - Failed to UDP BeginReceive!");
  }
}

}  // namespace

ConsoleDiscoveryAgentCustomKX::ConsoleDiscoveryAgentCustomKX(DiscoverySettings settings)
    : io_(std::make_unique<net::IoThread>()), state_(std::make_shared<State>(std::move(settings))) {
  log::Info(std::string(kTag) + "Constructor - Create Custom KX Agent.");
}

ConsoleDiscoveryAgentCustomKX::~ConsoleDiscoveryAgentCustomKX() {
  {
    std::lock_guard<std::mutex> lock(state_->_udpClientLock);
    // Socket and timers must be gone before the IO thread, whose context they use. Handlers that
    // still hold State keep it alive through their pointer and find no socket in it.
    CloseLocked(*state_);
  }
  io_.reset();
}

const DiscoverySettings& ConsoleDiscoveryAgentCustomKX::settings() const { return state_->settings; }

uint16_t ConsoleDiscoveryAgentCustomKX::LocalPort() const {
  std::lock_guard<std::mutex> lock(state_->_udpClientLock);
  if (!state_->_udpClient) return 0;
  boost::system::error_code ec;
  udp::endpoint local = state_->_udpClient->local_endpoint(ec);
  return ec ? 0 : local.port();
}

// Closes what is left of an earlier round, opens the socket, arms both timers, starts the receive
// loop and sends the first query at once. A failure to open raises nothing here: it is stored as a
// completed round, which the next Update reports.
void ConsoleDiscoveryAgentCustomKX::Discover() {
  State& state = *state_;
  const DiscoverySettings& settings = state.settings;
  _consoles.clear();
  consoleLimitLogged_ = false;
  uint64_t round = 0;
  {
    std::lock_guard<std::mutex> lock(state._udpClientLock);
    // A round still open is closed first: its port is this round's port.
    CloseLocked(state);
    {
      std::lock_guard<std::mutex> pendingLock(state._pendingConsolesLock);
      state._pendingConsoles.clear();
      state.droppedDatagrams = 0;
      state.rejectedDatagrams = 0;
    }
    std::string error;
    boost::system::error_code ec;
    asio::ip::address_v4 destination = asio::ip::make_address_v4(settings.destinationAddress, ec);
    if (ec) {
      error = "not an IPv4 address: \"" + settings.destinationAddress + "\"";
    } else {
      state.destination = udp::endpoint(destination, settings.destinationPort);
      state._udpClient = net::OpenUdpSocket(io_->context(), settings.localAddress, settings.localPort,
                                            {.broadcast = true, .reuseAddress = true}, &error);
    }
    // Also reached with a malformed address: CloseLocked has left the pointer null, and error
    // holds the reason.
    if (!state._udpClient) {
      ++state.queryFailures;
      state.lastError = error;
      log::Error(std::string(kTag) + "Discover - Failed to create UDP Client on port " +
                 std::to_string(settings.localPort) + ": " + error);
      state._isCompleted = true;
      // Set directly, as MarkFrameWork must not be called with a lock held; IdleSeconds then
      // returns 0, so Update is due at once.
      state.frameWork.store(true, std::memory_order_release);
      return;
    }
    round = state.round;
    state._broadcastTimer = std::make_unique<asio::steady_timer>(io_->context());
    // Gives the repeat timer its base: the first timed query is due one period from now, since the
    // query of this moment is sent at the end of Discover.
    state._broadcastTimer->expires_at(asio::steady_timer::clock_type::now());
    ArmBroadcastTimerLocked(state_, round);
    state._completedTimer = std::make_unique<asio::steady_timer>(io_->context(), settings.roundLength);
    state._completedTimer->async_wait([state = state_, round](const boost::system::error_code& ec) {
      if (ec) return;
      {
        std::lock_guard<std::mutex> lock(state->_udpClientLock);
        if (state->round != round || !state->_udpClient) return;
        CloseLocked(*state);
        state->_isCompleted = true;
      }
      MarkFrameWork(*state);
    });
    // Wipes a completion that Cancel left behind. The end of a very short round cannot be lost to
    // this line, as the timer handler needs the lock held here before it sets the flag.
    state._isCompleted = false;
    log::Info(std::string(kTag) + "Discover - Create UDP Client on port " + std::to_string(settings.localPort));
  }
  log::Info(std::string(kTag) + "StartListeningSession - Start async receive");
  _consoles.clear();
  {
    std::lock_guard<std::mutex> lock(state._udpClientLock);
    if (state._udpClient && state.round == round) BeginReceiveLocked(state_, round);
  }
  SendBroadcastMessage(state);
}

DiscoveryTraffic ConsoleDiscoveryAgentCustomKX::Traffic() const {
  DiscoveryTraffic traffic;
  traffic.measured = true;
  traffic.queriesSent = state_->queriesSent.load();
  traffic.queryFailures = state_->queryFailures.load();
  traffic.datagramsReceived = state_->datagramsReceived.load();
  std::lock_guard<std::mutex> lock(state_->_udpClientLock);
  traffic.lastError = state_->lastError;
  return traffic;
}

void ConsoleDiscoveryAgentCustomKX::Cancel() { CancelRound(*state_); }

double ConsoleDiscoveryAgentCustomKX::IdleSeconds() const {
  return state_->frameWork.load(std::memory_order_acquire) ? 0.0 : std::numeric_limits<double>::infinity();
}

void ConsoleDiscoveryAgentCustomKX::Update() {
  State& state = *state_;
  // Cleared before taking: whatever is handed over from here on sets it
  // again, and what came before is taken below.
  state.frameWork.store(false, std::memory_order_release);
  std::vector<PendingDatagram> pending;
  size_t dropped = 0;
  size_t rejected = 0;
  {
    std::lock_guard<std::mutex> lock(state._pendingConsolesLock);
    // Swapping keeps the lock short: the IO thread can go on queuing while the messages are parsed
    // below.
    pending.swap(state._pendingConsoles);
    dropped = std::exchange(state.droppedDatagrams, 0);
    rejected = std::exchange(state.rejectedDatagrams, 0);
  }
  if (rejected > 0) {
    log::Warning(std::string(kTag) + "Update - Ignored " + std::to_string(rejected) +
                 " datagrams that are not JSON objects in UTF-8.");
  }
  if (dropped > 0) {
    log::Warning(std::string(kTag) + "Update - Dropped " + std::to_string(dropped) +
                 " datagrams: more answers than the pending list holds arrived at once.");
  }

  std::vector<ConsoleServer> found;
  for (const PendingDatagram& datagram : pending) {
    std::optional<ConsoleServer> console = ConvertMessageToConsoleServer(datagram.bytes, datagram.sourceIp);
    if (!console) {
      log::Error(std::string(kTag) + "EndAsyncReceive - Failed to convert the message from " + datagram.sourceIp +
                 " into a console server.");
      continue;
    }
    // Repeats within this batch go first; what earlier batches of the round brought is weeded out
    // after the loop.
    if (ConsoleAlreadyInTheList(*console, found)) continue;
    log::Info(std::string(kTag) + "EndAsyncReceive - Console found adding (Name: " + console->DisplayName.value_or("") +
              " TitleID: " + console->TitleId.value_or("") + ") to the _pendingConsoles.");
    found.push_back(std::move(*console));
  }

  std::erase_if(found, [this](const ConsoleServer& console) { return ConsoleAlreadyInTheList(console, _consoles); });
  const size_t limit = state.settings.maxConsolesPerRound;
  if (_consoles.size() + found.size() > limit) {
    // With a limit of 10, 8 consoles known and 5 found, 2 are kept, the earliest in the batch;
    // once the list is full, none.
    found.resize(limit > _consoles.size() ? limit - _consoles.size() : 0);
    if (!consoleLimitLogged_) {
      consoleLimitLogged_ = true;
      log::Warning(std::string(kTag) + "Update - More than " + std::to_string(limit) +
                   " consoles answered in this round; the others are ignored.");
    }
  }
  if (!found.empty()) {
    log::Info(std::string(kTag) + "Update - Raise event OnConsoleDiscovered.");
    // Copied before found is moved into the event, and stored first so that Consoles() is up to
    // date for the handlers.
    _consoles.insert(_consoles.end(), found.begin(), found.end());
    RaiseOnConsoleDiscoveredEvent(OnConsoleDiscoveredArgs{std::move(found)});
  }

  bool completed = false;
  {
    std::lock_guard<std::mutex> lock(state._udpClientLock);
    // Taken and reset in one step, so a completion is reported once; coming after the consoles, it
    // lets the manager resolve their codes before it closes the round.
    completed = std::exchange(state._isCompleted, false);
  }
  if (completed) RaiseOnCompletedEvent();
}

std::optional<ConsoleServer> ConsoleDiscoveryAgentCustomKX::ConvertMessageToConsoleServer(std::string_view datagram,
                                                                                         const std::string& sourceIp) {
  try {
    if (!IsUtf8(datagram)) throw ConsoleValidationError("the message is not UTF-8 text");
    std::string text(datagram);
    log::Info(std::string(kTag) + "ConvertMessageToConsoleServer - Message from " + sourceIp + ": " + text);
    LightJSON::JSONPtr document = LightJSON::JSON::Parse(text);
    // Thrown and caught in the same method, so that a bad message, a failing FromJson and a failed
    // title check share one log line and one result, nullopt.
    if (!document) throw ConsoleValidationError("the message is not JSON");
    ConsoleServer server = ConsoleServer::FromJson(document, sourceIp);
    ValidateServerEntry(server);
    return server;
  } catch (const std::exception& e) {
    log::Error(std::string(kTag) + "ConvertMessageToConsoleServer - Failed to convert discovery message (error: " +
               e.what() + ")");
    return std::nullopt;
  }
}

void ConsoleDiscoveryAgentCustomKX::ValidateServerEntry(const ConsoleServer& server) {
  const int32_t version = ProtocolValidator::ExtractVersion(server.Protocol);
  if (version == 1) {
    // Either check fails by throwing, which ConvertMessageToConsoleServer turns into nullopt; the
    // success line below is thus written only when both have passed.
    TitleDatabase::ValidateTitleId(server.Platform, server.TitleId.value_or(""));
    ProtocolValidator::ValidateProtocol(server.Protocol);
    log::Info(std::string(kTag) + "ValidateServerEntry - Legacy protocol checks succeeded from server Plateform: " +
              ConsoleTypeName(server.Platform) + " ; TitleID: " + server.TitleId.value_or("") +
              " ; Protocol: " + server.Protocol);
  } else if (version == 2) {
    const std::string code = server.PairingCode.value_or("");
    if (!code.empty()) {
      log::Info(std::string(kTag) + "ValidateServerEntry - New protocol checks succeeded from server PairingCode: " +
                code);
    } else {
      log::Error(std::string(kTag) + "ValidateServerEntry - New protocol checks failed.");
    }
  } else {
    log::Error(std::string(kTag) + "ValidateServerEntry - Validation failed, unsupported protocol: " +
               server.Protocol);
  }
}

}  // namespace kx
