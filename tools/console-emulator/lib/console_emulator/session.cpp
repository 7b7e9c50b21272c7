/*
 * Serves one accepted connection from optional TLS through the HTTP upgrade to the recorded close.
 * Run is the main coroutine: it checks the request, takes a player slot, starts ReadLoop beside
 * the scenario's steps, and gives the slot back once reading has ended. ReadLoop passes messages
 * on through inbox_ and cancels wake_ so that waiting coroutines look again. The flags they share
 * have no lock because the coroutines run on the stream's executor, the single network thread.
 * Completion handlers hold a shared_ptr to the session, which keeps it alive while they are
 * pending.
 */
#include "console_emulator/session.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <exception>

#include "console_emulator/awaitable.h"
#include "console_emulator/emulator_log.h"
#include "console_emulator/time_util.h"
#include "console_emulator/wire.h"
#include "console_emulator/ws_session.h"

namespace kx::console_emulator {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;

namespace {

// When entry 4097 arrives, ReadLoop drops the oldest one.
constexpr size_t kInboxLimit = 4096;
constexpr const char* kServerName = "kx-console-emulator";
constexpr uint16_t kGoingAway = 1001;
constexpr const char* kGoingAwayReason = "Console emulator stopping";

std::string EndpointText(const tcp::endpoint& ep) {
  // IPv6 text contains colons itself, so the brackets keep the port apart.
  if (ep.address().is_v6()) return "[" + ep.address().to_string() + "]:" + std::to_string(ep.port());
  return ep.address().to_string() + ":" + std::to_string(ep.port());
}

// The header may be repeated, and each one may hold a comma-separated list. "a, b" followed by a
// second header "c" gives a, b, c; order and duplicates are kept.
std::vector<std::string> OfferedProtocols(const http::request<http::string_body>& request) {
  std::vector<std::string> offered;
  auto range = request.equal_range(http::field::sec_websocket_protocol);
  for (auto it = range.first; it != range.second; ++it) {
    std::string_view value(it->value().data(), it->value().size());
    while (!value.empty()) {
      size_t comma = value.find(',');
      // Without a comma, substr gets npos and takes the rest. For "a, b" the first pass yields "a"
      // and leaves " b", which is trimmed to "b" and ends the loop.
      std::string_view token = value.substr(0, comma);
      while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
      while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
      if (!token.empty()) offered.emplace_back(token);
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  return offered;
}

std::string Quoted(const std::vector<std::string>& texts) {
  if (texts.empty()) return "none";
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "\"" : ", \"") + t + "\"";
  return out;
}

}  // namespace

// Start calls shared_from_this, which works only on an object already owned by a shared_ptr, so
// sessions are made here and not on the stack.
std::shared_ptr<Session> MakeSession(SessionHost& host, tcp::socket socket, asio::ssl::context* tls,
                                     std::string origin) {
  return std::make_shared<WsSession>(host, std::move(socket), tls, std::move(origin));
}

WsSession::WsSession(SessionHost& host, tcp::socket socket, asio::ssl::context* tls, std::string origin)
    : host_(host), origin_(std::move(origin)), ws_(std::move(socket), tls), wake_(ws_.get_executor()) {}

void WsSession::Start(std::function<void()> onEnded) {
  auto self = shared_from_this();
  // onEnded runs after a normal end and after a logged exception alike, so the owner hears about
  // both.
  asio::co_spawn(ws_.get_executor(), Run(), [self, onEnded = std::move(onEnded)](std::exception_ptr error) {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        LogError("Session", self->Who() + " failed: " + e.what());
      }
    }
    onEnded();
  });
}

// Repeated calls do nothing. stopping_ is set before anything is woken, so a resumed coroutine
// already sees it.
void WsSession::Shutdown() {
  if (stopping_) return;
  stopping_ = true;
  ws_.next_layer().Release();
  wake_.cancel();
  // Before the upgrade there is no WebSocket to close. Cancelling the socket makes Run's pending
  // operation fail, and Run then leaves without a warning because stopping_ is set.
  if (!opened_) {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().cancel(ignored);
    return;
  }
  if (!closed_ && !closeStarted_) {
    auto self = shared_from_this();
    // Close is a coroutine and this function can't await it, so it is spawned, with self holding
    // the session until it finishes.
    asio::co_spawn(ws_.get_executor(), Close(kGoingAway, kGoingAwayReason), [self](std::exception_ptr) {});
  }
}

std::string WsSession::Who() const {
  // phone_ is negative until Run registers the phone, so earlier log lines name only the peer.
  return phone_ >= 0 ? "phone " + std::to_string(phone_) + " (" + peer_ + ")" : "connection from " + peer_;
}

awaitable<void> WsSession::Run() {
  const EmulatorConfig& config = host_.Config();
  auto& lowest = beast::get_lowest_layer(ws_);
  beast::error_code ignored;
  lowest.socket().set_option(tcp::no_delay(true), ignored);
  peer_ = EndpointText(lowest.socket().remote_endpoint(ignored));
  // Set once for the TLS handshake and the request together, so a silent peer can't hold the
  // connection open.
  lowest.expires_after(ToDuration(config.upgradeTimeoutSeconds));

  if (ws_.next_layer().IsTls()) {
    auto [ec] = co_await ws_.next_layer().Tls().async_handshake(asio::ssl::stream_base::server, kTuple);
    if (ec) {
      LogWarning("Session", Who() + ": TLS handshake failed: " + ec.message());
      host_.Record().OnRefusedHttp();
      co_return;
    }
  }

  beast::flat_buffer buffer;
  http::request_parser<http::string_body> parser;
  // A request over either limit makes the read fail and ends in the readError branch.
  parser.header_limit(16 * 1024);
  parser.body_limit(4 * 1024);
  auto [readError, readBytes] = co_await http::async_read(ws_.next_layer(), buffer, parser, kTuple);
  (void)readBytes;
  if (readError || stopping_) {
    if (!stopping_) LogWarning("Session", Who() + ": no upgrade request: " + readError.message());
    host_.Record().OnRefusedHttp();
    co_return;
  }
  http::request<http::string_body> request = parser.release();
  std::string target(request.target());
  // The query is cut off before the comparison: "/a?b=1" gives "/a". Without a '?', find returns
  // npos and the whole target stays.
  std::string path = target.substr(0, target.find('?'));
  if (!websocket::is_upgrade(request)) {
    co_await Refuse(http::status::bad_request, "This is a WebSocket endpoint: expected an upgrade request.\n",
                    request.version());
    host_.Record().OnRefusedHttp();
    co_return;
  }
  if (path != config.path) {
    co_await Refuse(http::status::not_found,
                    "No WebSocket at " + path + "; the console listens at " + config.path + ".\n", request.version());
    host_.Record().OnRefusedHttp();
    co_return;
  }
  std::vector<std::string> offered = OfferedProtocols(request);
  const std::string protocol = config.EffectiveProtocol();
  std::string selected;
  if (std::find(offered.begin(), offered.end(), protocol) != offered.end()) {
    selected = protocol;
  } else {
    // Counted in both modes. Unless the mode is Reject, selected stays empty and the upgrade goes
    // on without a subprotocol header.
    host_.Record().OnRefusedProtocol();
    if (config.protocolMismatch == ProtocolMismatch::Reject) {
      LogWarning("Session", Who() + ": refused, subprotocols offered " + Quoted(offered) + ", this console speaks \"" +
                                protocol + "\"");
      co_await Refuse(http::status::bad_request,
                      "Unsupported WebSocket subprotocol: offered " + Quoted(offered) + "; this console speaks \"" +
                          protocol + "\".\n",
                      request.version());
      co_return;
    }
    LogWarning("Session", Who() + ": subprotocols offered " + Quoted(offered) + " do not include \"" + protocol +
                              "\"; upgrading without a subprotocol");
  }

  // Taken before the accept is awaited, so another connection upgrading meanwhile can't get the
  // same slot; a failed accept must therefore give it back. With no slot the upgrade still
  // completes, because a close status can only be sent over an open WebSocket.
  std::optional<int> slot = host_.TakeSlot();
  // The upgrade deadline would otherwise cut the open session; from here the WebSocket stream's
  // own timeouts apply.
  lowest.expires_never();
  websocket::stream_base::timeout timeouts{};
  // Beast uses this limit for the closing handshake as well as the opening one. With no idle
  // timeout and no keep-alive pings, a quiet phone stays connected.
  timeouts.handshake_timeout = ToDuration(config.closeTimeoutSeconds);
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws_.set_option(timeouts);
  // Must be set before async_accept, which builds the response. The lambda holds its own copy of
  // selected.
  ws_.set_option(websocket::stream_base::decorator([selected](websocket::response_type& response) {
    response.set(http::field::server, kServerName);
    if (!selected.empty()) response.set(http::field::sec_websocket_protocol, selected);
  }));
  ws_.read_message_max(config.maxMessageBytes);
  // The request is passed in because it has already been read off the stream.
  auto [acceptError] = co_await ws_.async_accept(request, kTuple);
  if (acceptError || stopping_) {
    if (slot) host_.ReleaseSlot(*slot);
    if (!stopping_) LogWarning("Session", Who() + ": WebSocket upgrade failed: " + acceptError.message());
    host_.Record().OnRefusedHttp();
    co_return;
  }
  // From here on Shutdown sends a close frame instead of cancelling the socket.
  opened_ = true;
  ws_.text(true);

  if (!slot) {
    LogWarning("Session", Who() + ": every player slot is taken, closing with 4004");
    host_.Record().OnRefusedFull();
    // No ReadLoop runs in this case; async_close itself reads until the phone's close frame
    // arrives.
    co_await Close(wire::kNoFreeSlotStatus, std::string(wire::kNoFreeSlotReason));
    co_return;
  }
  phoneId_ = *slot;
  openedAt_ = Clock::now();
  phone_ = host_.Record().AddPhone(phoneId_, peer_, selected, offered, openedAt_);
  LogInfo("Session", Who() + " connected (" + origin_ + "), phoneID " + std::to_string(phoneId_) + ", subprotocol " +
                         (selected.empty() ? "none" : "\"" + selected + "\""));

  auto self = shared_from_this();
  // Reading has to run beside the steps, so that messages, pings and a close are handled while a
  // step is waiting.
  asio::co_spawn(ws_.get_executor(), ReadLoop(), [self](std::exception_ptr) {});
  co_await RunSteps();
  host_.OnStepsFinished(phone_);
  while (!readerDone_) co_await WaitUntil(Clock::time_point::max());
  // Released only after the reader is done: finished steps don't mean the phone has gone, and its
  // phoneID must not pass to another while it is connected.
  host_.ReleaseSlot(phoneId_);
}

// Usable only before the WebSocket accept, since it writes plain HTTP straight to the layer below.
// The upgrade deadline still applies to these operations.
awaitable<void> WsSession::Refuse(http::status status, std::string body, unsigned version) {
  http::response<http::string_body> response{status, version};
  response.set(http::field::server, kServerName);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.keep_alive(false);
  response.body() = std::move(body);
  response.prepare_payload();
  auto [ec, n] = co_await http::async_write(ws_.next_layer(), response, kTuple);
  (void)n;
  // TLS is shut down only after a successful write; the TCP shutdown below happens either way.
  if (!ec && ws_.next_layer().IsTls()) co_await ws_.next_layer().Tls().async_shutdown(kTuple);
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
}

// Beast answers pings and handles close frames only while a read is in progress, so this loop
// keeps one pending until an error ends it. It is the session's only message reader, as Beast
// allows one read at a time.
awaitable<void> WsSession::ReadLoop() {
  Recorder& recorder = host_.Record();
  beast::flat_buffer buffer;
  beast::error_code ec;
  for (;;) {
    auto [readError, bytes] = co_await ws_.async_read(buffer, kTuple);
    if (readError) {
      ec = readError;
      break;
    }
    if (ws_.got_text()) {
      std::string text = beast::buffers_to_string(buffer.data());
      ReceivedMessage message = recorder.OnText(phone_, text, Clock::now());
      if (message.className.empty()) {
        LogWarning("ReadLoop", Who() + ": ignored a message that is not a phone message: " + text.substr(0, 200));
      } else {
        // Stays true even after the hello has been dropped from inbox_.
        if (message.className == wire::kHello) helloReceived_ = true;
        // Scoring data is queued by class name with a null body, which keeps a long stream of it
        // small; code that takes entries from inbox_ must expect the null.
        bool keepBody = message.className != wire::kScoringData;
        inbox_.push_back({message.className, keepBody ? message.body : nullptr});
        if (inbox_.size() > kInboxLimit) inbox_.pop_front();
      }
    } else {
      recorder.OnBinary(phone_, bytes);
      LogWarning("ReadLoop", Who() + ": ignored a binary frame of " + std::to_string(bytes) + " bytes");
    }
    // Without this the next message would be appended to the old one. The wake-up follows ignored
    // frames too, so a waiter must test its condition again.
    buffer.consume(buffer.size());
    wake_.cancel();
  }
  // The order matters: closeText_ and the record are filled first, then the flags are set, then
  // waiters are woken. Cancelling before readerDone_ was set could leave Run waiting with nothing
  // left to wake it.
  RecordClose(ec);
  closed_ = true;
  readerDone_ = true;
  ws_.next_layer().Release();
  wake_.cancel();
}

// Picks the code and the closing side from the error that ended the reader. The order of the tests
// decides: once Close has begun, our code is recorded even if the phone's close frame arrives.
void WsSession::RecordClose(const beast::error_code& ec) {
  const EmulatorConfig& config = host_.Config();
  CloseInfo info;
  static const auto& wsCategory = websocket::make_error_code(websocket::error::closed).category();
  if (ec == websocket::error::closed && !closeByUs_) {
    websocket::close_reason reason = ws_.reason();
    info.byPhone = true;
    // A close frame may carry no status; 1005 is the standard code for that and never travels
    // itself.
    info.code = reason.code == websocket::close_code::none ? 1005 : static_cast<int>(reason.code);
    info.reason = std::string(reason.reason.data(), reason.reason.size());
  } else if (closeByUs_) {
    info.code = ourCode_;
    info.reason = ourReason_;
    // Our own close ends the read loop by cancelling it: that is the normal
    // end, not an error to show.
    if (ec && ec != websocket::error::closed && ec != boost::asio::error::operation_aborted) info.error = ec.message();
  } else if (ec == websocket::error::message_too_big) {
    // Tested before the category check, which would also match this error and record 1002.
    info.code = 1009;
    info.error = "a message over " + std::to_string(config.maxMessageBytes) + " bytes";
    host_.Record().OnOversized(phone_, "message over the limit of " + std::to_string(config.maxMessageBytes) + " bytes");
  } else if (ec.category() == wsCategory) {
    // The status the WebSocket layer sent when it failed the connection.
    info.code = ec == websocket::error::bad_frame_payload ? 1007 : 1002;
    info.error = ec.message();
    host_.Record().AddFault(phone_, "WebSocket protocol violation: " + ec.message());
  } else {
    // What remains is the transport failing, such as a reset without a close frame. It counts as
    // the phone's doing, under the standard code 1006.
    info.byPhone = true;
    info.code = 1006;
    info.error = ec.message();
  }
  // For example 1000 "bye", or just 1006 when there is no reason.
  closeText_ = std::to_string(info.code) + (info.reason.empty() ? "" : " \"" + info.reason + "\"");
  LogInfo("ReadLoop", Who() + " closed by " + (info.byPhone ? "the phone" : "the console") + ": " + closeText_ +
                          (info.error.empty() ? "" : " (" + info.error + ")"));
  host_.Record().OnClosed(phone_, info, Clock::now());
}

awaitable<void> WsSession::Close(uint16_t code, std::string reason) {
  // A second caller returns at once and doesn't wait for the first close to finish. The code and
  // reason are stored before the await because ReadLoop may end during it, and RecordClose reads
  // them.
  if (closed_ || closeStarted_) co_return;
  closeStarted_ = true;
  closeByUs_ = true;
  ourCode_ = code;
  ourReason_ = reason;
  ws_.next_layer().Release();  // the close handshake reads the phone's answer
  auto [ec] = co_await ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason),
                                       kTuple);
  // Both excluded errors are ordinary ends of a close, so they aren't logged.
  if (ec && ec != websocket::error::closed && ec != asio::error::operation_aborted) {
    LogWarning("Close", Who() + ": close handshake ended with " + ec.message());
  }
}

// Returns an empty text on success, otherwise the problem. text is taken by value so that it lives
// in the coroutine frame until the write ends. Beast allows one message write at a time, so
// callers must await this before sending again.
awaitable<std::string> WsSession::SendText(std::string text) {
  if (closed_ || closeStarted_) co_return "not sent: the connection is closing";
  auto [ec, n] = co_await ws_.async_write(asio::buffer(text), kTuple);
  (void)n;
  if (ec) co_return "not sent: " + ec.message();
  co_return "";
}

}  // namespace kx::console_emulator
