/*
 * Runs a UDP receive loop that compares each datagram with the configured identifier, sends the
 * prepared answer back and reports both steps to the recorder. Open binds the socket, then Start
 * stores the answer and spawns Serve. The responder and the loop share ownership of State, so a
 * receive that is still pending when the responder is destroyed resumes on valid memory. Close
 * sets a flag and closes the socket, which ends the loop.
 */
#include "console_emulator/discovery_responder.h"

#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>

#include "console_emulator/emulator_log.h"
#include "console_emulator/net_util.h"

namespace kx::console_emulator {

namespace asio = boost::asio;
using udp = asio::ip::udp;

// Kept alive by whichever lasts longer, the responder or the Serve coroutine. The config and
// recorder are only references, so their owner must keep them alive while the loop can still use
// them.
struct DiscoveryResponder::State {
  State(asio::any_io_executor executor, const EmulatorConfig& c, Recorder& r)
      : socket(executor), config(c), recorder(r) {}
  udp::socket socket;
  const EmulatorConfig& config;
  Recorder& recorder;
  // Set once before the loop starts; the sends read straight from this string, so it must not
  // change while one is pending.
  std::string answer;
  bool closed = false;
};

namespace {

asio::awaitable<void> Serve(std::shared_ptr<DiscoveryResponder::State> state);

}  // namespace

DiscoveryResponder::DiscoveryResponder(asio::any_io_executor executor, const EmulatorConfig& config,
                                       Recorder& recorder)
    : state_(std::make_shared<State>(std::move(executor), config, recorder)) {}

bool DiscoveryResponder::Open(std::string* error) {
  const EmulatorConfig& config = state_->config;
  auto address = LoopbackAddress(config.EffectiveDiscoveryBind());
  if (!address) {
    *error = "the discovery address must be a loopback address";
    return false;
  }
  udp::endpoint endpoint(*address, static_cast<uint16_t>(config.discoveryPort));
  boost::system::error_code ec;
  udp::socket& socket = state_->socket;
  socket.open(endpoint.protocol(), ec);
  if (!ec) socket.set_option(udp::socket::reuse_address(true), ec);
  if (!ec) {
    int on = 1;
    // Set through the native handle, before bind, where it takes effect. errno is copied into ec
    // at once so that the shared error path below reports it.
    if (::setsockopt(socket.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) {
      ec.assign(errno, boost::system::system_category());
    }
  }
  if (!ec) socket.bind(endpoint, ec);
  if (ec) {
    *error = "cannot bind the discovery port " + UrlHost(*address) + ":" + std::to_string(config.discoveryPort) + ": " +
             ec.message();
    return false;
  }
  // With a configured port of 0 this is the port the system chose.
  port_ = socket.local_endpoint(ec).port();
  return true;
}

void DiscoveryResponder::Start(std::string answer) {
  state_->answer = std::move(answer);
  asio::co_spawn(state_->socket.get_executor(), Serve(state_), [](std::exception_ptr) {});
}

void DiscoveryResponder::Close() {
  // The flag goes first, so the loop sees it however the pending receive or send completes.
  state_->closed = true;
  boost::system::error_code ignored;
  state_->socket.close(ignored);
}

namespace {

asio::awaitable<void> Serve(std::shared_ptr<DiscoveryResponder::State> state) {
  constexpr auto tuple = asio::as_tuple(asio::use_awaitable);
  std::array<char, 2048> buffer;
  const std::string& id = state->config.discoveryId;
  for (;;) {
    udp::endpoint sender;
    auto [ec, size] = co_await state->socket.async_receive_from(asio::buffer(buffer), sender, tuple);
    // Checked before the config or recorder is touched again, because after Close their owner may
    // be taking them down.
    if (state->closed || ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) co_return;
    if (ec) {
      LogWarning("Discovery", "receive failed: " + ec.message());
      continue;
    }
    std::string_view datagram(buffer.data(), size);
    // The whole datagram must match byte for byte: the identifier followed by a newline is counted
    // as a mismatch and gets no answer.
    if (datagram != id) {
      state->recorder.OnDiscoveryDatagram(false);
      LogInfo("Discovery", "ignored a datagram of " + std::to_string(size) + " bytes from " +
                               sender.address().to_string() + ":" + std::to_string(sender.port()));
      continue;
    }
    // Counted before the loopback check, so a matching query can be recorded without any answers.
    state->recorder.OnDiscoveryDatagram(true);
    if (!sender.address().is_loopback()) {
      LogWarning("Discovery", "not answering " + sender.address().to_string() + ": loopback only");
      continue;
    }
    udp::endpoint target(sender.address(), static_cast<uint16_t>(state->config.answerPort));
    int sent = 0;
    // discoveryFlood is the number of copies per query; 0 sends none. The burst stops at Close or
    // at the first failed send, and sent counts only the sends that succeeded: if the third of
    // five fails, 2 is recorded. No other query is read until the burst is over.
    for (int i = 0; i < state->config.discoveryFlood && !state->closed; ++i) {
      auto [sendError, bytes] = co_await state->socket.async_send_to(asio::buffer(state->answer), target, tuple);
      (void)bytes;
      if (sendError) {
        LogWarning("Discovery", "answer to " + target.address().to_string() + ":" + std::to_string(target.port()) +
                                    " failed: " + sendError.message());
        break;
      }
      ++sent;
    }
    state->recorder.OnDiscoveryAnswers(sent);
    LogInfo("Discovery", "answered a query from " + sender.address().to_string() + ":" +
                             std::to_string(sender.port()) + " with " + std::to_string(sent) + " x " + state->answer +
                             " to port " + std::to_string(target.port()));
  }
}

}  // namespace

}  // namespace kx::console_emulator
