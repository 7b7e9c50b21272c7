/*
 * Serves a plain-text command port on a loopback address, one reply line for each command.
 * AcceptLoop spawns a separate Serve coroutine for each connection; Serve cuts the byte stream
 * into lines and passes them to Handle, which parses them and calls the punch and end callbacks
 * given at construction. Open has to succeed before Start, since the loop accepts on the socket
 * that Open binds. The coroutines use the object's members directly, so the object must outlive
 * them. After Close they see closed_ when they next check it and end.
 */
#include "console_emulator/control_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <charconv>
#include <sstream>
#include <vector>

#include "console_emulator/awaitable.h"
#include "console_emulator/emulator_log.h"

namespace kx::console_emulator {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// Applied afresh to each read and each reply, not to the connection as a whole.
constexpr std::chrono::seconds kIdleLimit{30};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

ControlServer::ControlServer(asio::any_io_executor executor, const EmulatorConfig& config, PunchHandler punch,
                             std::function<void()> end)
    : acceptor_(std::move(executor)), config_(config), punch_(std::move(punch)), end_(std::move(end)) {}

bool ControlServer::Open(std::string* error) {
  auto address = LoopbackAddress(config_.controlAddress);
  if (!address) {
    *error = "the control address must be a loopback address";
    return false;
  }
  tcp::endpoint endpoint(*address, static_cast<uint16_t>(config_.controlPort));
  boost::system::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  // Address reuse has to be set before bind to have an effect. Each step is skipped after a
  // failure, so ec still holds the first error when the message is built.
  if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot open the control port " + UrlHost(*address) + ":" + std::to_string(config_.controlPort) + ": " +
             ec.message();
    return false;
  }
  // Read back from the socket because a configured port of 0 lets the system pick one.
  port_ = acceptor_.local_endpoint(ec).port();
  return true;
}

void ControlServer::Start() {
  asio::co_spawn(acceptor_.get_executor(), AcceptLoop(), [](std::exception_ptr) {});
}

void ControlServer::Close() {
  // Set before the acceptor closes, so the accept that this aborts returns quietly instead of
  // logging a failure. Open connections are not cut here: each Serve notices the flag after its
  // current read.
  closed_ = true;
  boost::system::error_code ignored;
  acceptor_.close(ignored);
}

asio::awaitable<void> ControlServer::AcceptLoop() {
  for (;;) {
    auto [ec, socket] = co_await acceptor_.async_accept(kTuple);
    if (closed_) co_return;
    if (ec) {
      LogWarning("Control", "accept failed: " + ec.message());
      if (ec == asio::error::bad_descriptor || ec == asio::error::operation_aborted) co_return;
      continue;
    }
    asio::co_spawn(acceptor_.get_executor(), Serve(std::move(socket)), [](std::exception_ptr) {});
  }
}

asio::awaitable<void> ControlServer::Serve(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  // Holds bytes read past the newline for the next round. If "PING\nEND\n" arrives at once, size
  // is 5, the line is "PING" and "END\n" stays here for the next read to find.
  std::string pending;
  for (;;) {
    stream.expires_after(kIdleLimit);
    auto [ec, size] = co_await asio::async_read_until(stream, asio::dynamic_buffer(pending, kMaxLine), '\n', kTuple);
    // The buffer reached kMaxLine bytes without a newline, so there is no line boundary left to
    // resume from and the connection ends.
    if (ec == asio::error::not_found) {
      co_await asio::async_write(stream, asio::buffer(std::string("ERR line too long\n")), kTuple);
      break;
    }
    // A last line without its newline still counts when the sender closes.
    bool last = ec.failed();
    std::string line = last ? pending : pending.substr(0, size - 1);
    pending.erase(0, last ? pending.size() : size);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Words(line).empty()) {
      std::string reply = co_await Handle(line);
      if (!last) {
        // Handle may have waited for a punch dial, so the write gets a full limit of its own.
        stream.expires_after(kIdleLimit);
        auto [writeError, written] = co_await asio::async_write(stream, asio::buffer(reply), kTuple);
        (void)written;
        if (writeError) break;
      }
    }
    if (last || closed_) break;
  }
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

// Commands are case-sensitive, and PING or END followed by extra words falls through to the
// unknown-command reply. The line is taken by value because the coroutine may still be suspended
// after the caller's expression has moved on.
asio::awaitable<std::string> ControlServer::Handle(std::string line) {
  std::vector<std::string> words = Words(line);
  if (words.empty()) co_return "ERR empty line\n";
  const std::string& command = words[0];
  if (command == "PING" && words.size() == 1) co_return "PONG\n";
  if (command == "END" && words.size() == 1) {
    LogInfo("Control", "END received");
    end_();
    co_return "OK ending\n";
  }
  if (command == "PUNCH") {
    if (words.size() != 3) co_return "ERR usage: PUNCH <host> <port>\n";
    unsigned port = 0;
    const std::string& p = words[2];
    auto [end, perr] = std::from_chars(p.data(), p.data() + p.size(), port);
    // The end check rejects trailing text such as "80x"; the range check catches values like 70000
    // that parse but would be cut by the cast to 16 bits.
    if (perr != std::errc() || end != p.data() + p.size() || port == 0 || port > 65535) {
      co_return "ERR bad port " + p + "\n";
    }
    // A configured connectBackHost replaces the host in the command, so the loopback check below
    // is made on the address really dialled.
    HostPort target{config_.connectBackHost.empty() ? words[1] : config_.connectBackHost, static_cast<uint16_t>(port)};
    if (!LoopbackAddress(target.host)) {
      LogWarning("Control", "refused to dial " + target.host + ": loopback only");
      co_return "ERR not a loopback address: " + target.host + "\n";
    }
    LogInfo("Control", "PUNCH " + words[1] + " " + p + ": dialling " + target.host + ":" + p);
    // Waits for the dial to finish, so later lines on this connection are not read until its
    // result is known.
    std::string error = co_await punch_(target);
    if (!error.empty()) co_return "ERR " + error + "\n";
    co_return "OK connected " + target.host + ":" + p + "\n";
  }
  co_return "ERR unknown command " + command + "\n";
}

}  // namespace kx::console_emulator
