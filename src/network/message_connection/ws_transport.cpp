/*
 * Runs one WebSocket client connection on a single network thread. Start either dials out through
 * Resolve and Dial or waits in Listen for the peer to connect; both paths meet in OnSocketReady,
 * pass through TLS when the address is secure, and reach Upgrade. OnUpgraded then starts the read
 * loop and the heartbeat, while Send feeds a queue that is written one text at a time. The steps
 * share phase_, which completion handlers check on entry because a Close or a timeout may have
 * ended the attempt meanwhile. Failures and closes come together in Finish, which reports to the
 * listener once.
 */
#include "network/message_connection/ws_transport.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <type_traits>

#include "platform/log/log.h"

namespace kx {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// A close frame's reason holds at most 123 bytes; cut on a UTF-8 boundary.
std::string ClampCloseReason(std::string reason) {
  constexpr size_t kMax = 123;
  if (reason.size() <= kMax) return reason;
  // reason[end] is the first byte to be dropped. If it is a continuation byte, the character began
  // earlier, so the cut moves back to its lead byte. With a three-byte character at bytes 122 to
  // 124, byte 123 is a continuation, end becomes 122 and the whole character goes.
  size_t end = kMax;
  while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;
  reason.resize(end);
  return reason;
}

// Gives the comma-separated form that the subprotocol header takes: "a" and "b" become "a, b", and
// an empty list stays an empty string, which Upgrade takes as nothing to offer.
std::string JoinProtocols(const std::vector<std::string>& protocols) {
  std::string joined;
  for (const auto& p : protocols) {
    if (!joined.empty()) joined += ", ";
    joined += p;
  }
  return joined;
}

CloseCause Cause(std::string stage) {
  CloseCause cause;
  cause.stage = std::move(stage);
  return cause;
}

// The stage says where the connection stood, and the limit says which wait ran out there:
// "accept", "close" or "ping".
CloseCause TimedOut(std::string stage, std::string limit) {
  CloseCause cause = Cause(std::move(stage));
  cause.timeout = std::move(limit);
  return cause;
}

// The status the stream itself sent when it failed the connection for a
// frame the peer should not have sent.
uint16_t SentStatusOf(const boost::system::error_code& ec) {
  namespace ws = boost::beast::websocket;
  // The two exact codes are tested before the condition, which matches a whole group of errors.
  // Zero means that no such status applies, and OnReadFailed relies on it being false in a test.
  if (ec == ws::error::message_too_big) return 1009;
  if (ec == ws::error::bad_frame_payload) return 1007;
  if (ec == ws::condition::protocol_violation) return 1002;
  return 0;
}

// Strips blanks and tabs at both ends. For " chat " b is 1 and e is 4, so four characters are
// kept; a text of blanks alone gives an empty string.
std::string Trim(std::string_view text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

// One connection attempt from Start to Finish. The layer under the WebSocket is picked at compile
// time, a TLS stream or the bare TCP stream. An object must be owned by a shared_ptr, because its
// handlers take shared_from_this to stay alive until they run. It serves once: phase_ does not go
// back to Idle, so reconnecting needs a new object.
template <bool Secure>
class WsSession final : public WsTransport, public std::enable_shared_from_this<WsSession<Secure>> {
  using Tcp = beast::tcp_stream;
  using Next = std::conditional_t<Secure, beast::ssl_stream<Tcp>, Tcp>;

  // The phase only moves forward, though steps can be skipped: a punched connection goes from
  // Listening past Connecting, and a plain one has no TlsHandshake. A handler that finds another
  // phase than the one it was started in must return without touching anything.
  enum class Phase { Idle, Resolving, Listening, Connecting, TlsHandshake, Upgrading, Open, Closing, Closed };

 public:
  WsSession(asio::io_context& io, TransportOptions options, TransportListener* listener)
      : options_(std::move(options)),
        listener_(listener),
        resolver_(io),
        acceptor_(io),
        acceptTimer_(io),
        heartbeatTimer_(io),
        pongTimer_(io),
        closeTimer_(io) {
    if constexpr (Secure) {
      tls_.emplace(ssl::context::tls_client);
      // Before the stream exists: the TLS session copies the verification
      // mode from the context when it is made.
      ConfigureVerification();
      ws_.emplace(io, *tls_);
    } else {
      ws_.emplace(io);
    }
  }

  void Start() override {
    if (phase_ != Phase::Idle) return;
    if (options_.startFailure) {
      // This runs inside Start, so the listener gets its close before Start returns.
      Finish(options_.startFailure->first, options_.startFailure->second, Cause("address"));
      return;
    }
    // The address goes into the request line and the Host header as it is.
    if (HasControlOrSpace(options_.url.host) || HasControlOrSpace(options_.url.target)) {
      log::Error("[WSMsgConnection] Connect - Refused an address with control characters or spaces");
      Finish(close_status::kAbnormal, "Refused an address with control characters or spaces", Cause("address"));
      return;
    }
    if (options_.punch)
      Listen();
    else
      Resolve();
  }

  void Send(std::string text) override {
    if (phase_ != Phase::Open) {
      log::Warning("[WSMsgConnection] SendAsync - The connection is not open, message dropped");
      return;
    }
    // The queue owns the text until its write completes. The stream allows one write at a time, so
    // while writing_ is set the text just waits, and the completion handler in WriteNext picks it
    // up.
    queue_.push_back(std::move(text));
    if (!writing_) WriteNext();
  }

  // Only an open connection gets a closing handshake. Before that the attempt finishes at once
  // with the caller's code and reason, and a second Close is ignored.
  void Close(uint16_t code, std::string reason) override {
    switch (phase_) {
      case Phase::Closed:
      case Phase::Closing:
        return;
      case Phase::Open:
        break;
      default:
        // Nothing to hand-shake yet: the attempt simply ends here.
        Finish(code, std::move(reason), Cause("local"));
        return;
    }
    phase_ = Phase::Closing;
    // Kept in full for the listener, since only the copy put into the close frame is shortened.
    // Its presence also tells the read loop that this side began the close.
    localClose_ = {code, reason};
    heartbeatTimer_.cancel();
    pongTimer_.cancel();
    awaitingPong_ = false;
    // HeartbeatRound may have armed the same timer. Setting a new expiry cancels that wait, and
    // its handler would in any case stop on finding the phase no longer Open.
    closeTimer_.expires_after(options_.settings.waitTime);
    closeTimer_.async_wait([self = this->shared_from_this()](error_code ec) {
      if (ec || self->phase_ != Phase::Closing) return;
      self->Finish(close_status::kAbnormal,
                   "The close handshake did not complete within " +
                       std::to_string(self->options_.settings.waitTime.count()) + " ms",
                   TimedOut("local", "close"));
    });
    websocket::close_reason frame(code);
    std::string clamped = ClampCloseReason(std::move(reason));
    frame.reason.assign(clamped.data(), clamped.size());
    ws_->async_close(frame,
                     [self = this->shared_from_this()](error_code ec) {
                       // The read loop is still running and may see the peer's close frame first.
                       // Whichever of the two comes first finishes the connection, and the other
                       // stops here or in OnRead.
                       if (self->phase_ == Phase::Closed) return;
                       if (ec)
                         self->Finish(close_status::kAbnormal, "Closing failed: " + ec.message(), Cause("local"));
                       else
                         self->FinishLocalClose();
                     });
  }

  void Detach() override { listener_ = nullptr; }

 private:
  // Reaches the TCP socket beneath the WebSocket and, in the secure form, the TLS layer, so the
  // same code serves both forms.
  auto& Socket() { return beast::get_lowest_layer(*ws_).socket(); }

  // ---- reaching the peer ----

  void Resolve() {
    phase_ = Phase::Resolving;
    resolver_.async_resolve(options_.url.host, std::to_string(options_.url.port),
                            [self = this->shared_from_this()](error_code ec, tcp::resolver::results_type results) {
                              // A Close during the lookup has already finished the attempt, and
                              // its result must not start a dial.
                              if (self->phase_ != Phase::Resolving) return;
                              if (ec) {
                                self->Finish(close_status::kAbnormal,
                                             "Could not resolve " + self->options_.url.host + ": " + ec.message(),
                                             Cause("resolve"));
                                return;
                              }
                              self->Dial(results);
                            });
  }

  void Dial(const tcp::resolver::results_type& results) {
    phase_ = Phase::Connecting;
    // The resolver may return several endpoints; they are tried in turn until one connects, so an
    // error here means that none did.
    beast::get_lowest_layer(*ws_).async_connect(
        results, [self = this->shared_from_this()](error_code ec, const tcp::endpoint&) {
          if (self->phase_ != Phase::Connecting) return;
          if (ec) {
            self->Finish(close_status::kAbnormal,
                         "Could not connect to " + self->options_.url.HostHeader() + ": " + ec.message(),
                         Cause("connect"));
            return;
          }
          self->OnSocketReady();
        });
  }

  void Listen() {
    phase_ = Phase::Listening;
    error_code ec;
    // The steps share one error code and each runs only if those before it succeeded, so the first
    // failure survives to the single check below.
    auto address = asio::ip::make_address(options_.settings.punchListenAddress, ec);
    // Port 0 lets the system choose a free port. local_endpoint reads the chosen one back after
    // the bind, and that is the port announced to the peer.
    tcp::endpoint endpoint(address, 0);
    if (!ec) acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    // Listening begins before the port is announced, so a peer that connects at once can wait in
    // the backlog until async_accept takes it.
    if (!ec) acceptor_.listen(1, ec);
    tcp::endpoint local;
    if (!ec) local = acceptor_.local_endpoint(ec);
    if (ec) {
      Finish(close_status::kAbnormal, "Could not listen for the console's connection: " + ec.message(),
             Cause("listen"));
      return;
    }

    // The owner announces the port (and so asks the console to connect)
    // before the wait starts.
    if (listener_) listener_->OnTransportPunch(local.port());
    // The listener may have called Close from within the announcement, which finishes the attempt
    // and closes the acceptor; no timer or accept may be started then.
    if (phase_ != Phase::Listening) return;

    acceptTimer_.expires_after(options_.settings.acceptTimeout);
    acceptTimer_.async_wait([self = this->shared_from_this()](error_code ec) {
      if (ec || self->phase_ != Phase::Listening) return;
      self->Finish(close_status::kNatPunchTimeout, "Timeout while waiting for a NAT punching connection",
                   TimedOut("listen", "accept"));
    });
    acceptor_.async_accept(Socket(), [self = this->shared_from_this()](error_code ec) {
      if (self->phase_ != Phase::Listening) return;
      if (ec) {
        self->Finish(close_status::kAbnormal, "Accepting the console's connection failed: " + ec.message(),
                     Cause("listen"));
        return;
      }
      // Exactly one connection: nobody else gets in once the console did.
      error_code ignored;
      self->acceptor_.close(ignored);
      // Cancelling cannot recall a timeout handler that is already queued. OnSocketReady moves the
      // phase on before returning, so such a handler finds that it is no longer Listening.
      self->acceptTimer_.cancel();
      self->OnSocketReady();
    });
  }

  // ---- TLS and the upgrade ----

  void OnSocketReady() {
    error_code ec;
    // Small messages and heartbeats go out at once instead of being held back to be merged. A
    // failure costs only latency, so the connection goes on.
    Socket().set_option(tcp::no_delay(true), ec);
    if (ec) log::Warning("[WSMsgConnection] Connect - Could not turn on no-delay: " + ec.message());
    if constexpr (Secure)
      StartTls();
    else
      Upgrade();
  }

  void StartTls() {
    if constexpr (Secure) {
      phase_ = Phase::TlsHandshake;
      auto& stream = ws_->next_layer();
      const std::string& host = options_.url.host;
      stream.set_verify_mode(ssl::verify_peer);
      // Without a pin the certificate must also name the host that was dialled. With a pin, the
      // check that ConfigureVerification put on the context applies instead.
      if (!options_.pin) stream.set_verify_callback(ssl::host_name_verification(host));
      // Server names only: a literal address is not a name to indicate.
      if (!options_.url.HostIsAddress()) SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
      stream.async_handshake(ssl::stream_base::client, [self = this->shared_from_this()](error_code ec) {
        if (self->phase_ != Phase::TlsHandshake) return;
        if (ec) {
          CloseCause cause = Cause("tls");
          // The handshake error alone does not say why the certificate was refused. The stored
          // verdict tells a rejected pin from another certificate problem, and it is still
          // X509_V_OK when the handshake broke for a different reason.
          const long verdict = SSL_get_verify_result(self->ws_->next_layer().native_handle());
          if (self->options_.pin && verdict == X509_V_ERR_CERT_REJECTED)
            cause.tlsVerdict = "pin-mismatch";
          else if (verdict != X509_V_OK)
            cause.tlsVerdict = "untrusted";
          else
            cause.tlsVerdict = "failed";
          self->Finish(close_status::kTlsFailure, "TLS handshake failed: " + ec.message(), std::move(cause));
          return;
        }
        self->Upgrade();
      });
    }
  }

  void ConfigureVerification() {
    if (options_.pin) {
      options_.pin->InstallOn(tls_->native_handle());
      return;
    }
    error_code ec;
    tls_->set_default_verify_paths(ec);
    // Verification stays on even when the system roots cannot be loaded. With no roots to build
    // on, the handshake then fails and is reported as 1015.
    if (ec) log::Warning("[WSMsgConnection] Connect - No system trust store: " + ec.message());
    tls_->set_verify_mode(ssl::verify_peer);
  }

  void Upgrade() {
    phase_ = Phase::Upgrading;
    std::string offered = JoinProtocols(options_.protocols);
    // The decorator stays with the stream and runs when the request is built, so it captures its
    // own copy of the joined names. With no names the header is left out altogether.
    ws_->set_option(websocket::stream_base::decorator([offered](websocket::request_type& request) {
      if (!offered.empty()) request.set(http::field::sec_websocket_protocol, offered);
    }));
    ws_->read_message_max(options_.settings.maxMessageBytes);
    // A peer that keeps the socket open after a closing handshake would
    // otherwise hold the connection forever. The heartbeat watches the open
    // connection, so there is no idle limit.
    websocket::stream_base::timeout limits{};
    // The stream applies this limit to the opening handshake and to the closing one.
    limits.handshake_timeout = options_.settings.waitTime;
    limits.idle_timeout = websocket::stream_base::none();
    limits.keep_alive_pings = false;
    ws_->set_option(limits);
    // The stream fills response_ after this call has returned, so it has to be a member;
    // OnUpgraded reads the status and the subprotocol from it.
    ws_->async_handshake(response_, options_.url.HostHeader(), options_.url.target,
                         [self = this->shared_from_this()](error_code ec) {
                           if (self->phase_ != Phase::Upgrading) return;
                           self->OnUpgraded(ec);
                         });
  }

  void OnUpgraded(error_code ec) {
    if (ec) {
      std::string reason = "WebSocket upgrade failed: " + ec.message();
      CloseCause cause = Cause("upgrade");
      // Here the server did answer, but not with an upgrade, so the response holds a usable
      // status: a 404 sets httpStatus to 404 and adds " (HTTP 404)" to the reason. Other errors
      // may come without any response.
      if (ec == websocket::error::upgrade_declined) {
        cause.httpStatus = static_cast<int>(response_.result_int());
        reason += " (HTTP " + std::to_string(cause.httpStatus) + ")";
      }
      Finish(close_status::kAbnormal, std::move(reason), std::move(cause));
      return;
    }
    // The server must settle on one of the offered subprotocols; a console
    // speaking something else cannot be understood.
    std::string selected = Trim(response_[http::field::sec_websocket_protocol]);
    const auto& offered = options_.protocols;
    // With nothing offered, the server must select nothing. Otherwise the selection has to equal
    // one of the offers exactly, case included: for "a" and "b", "b" passes while "B" or a missing
    // header does not.
    bool acceptable = offered.empty() ? selected.empty()
                                      : std::find(offered.begin(), offered.end(), selected) != offered.end();
    if (!acceptable) {
      Finish(close_status::kProtocolError,
             selected.empty() ? "The server selected none of the offered subprotocols (" + JoinProtocols(offered) + ")"
                              : "The server selected the subprotocol \"" + selected + "\", which was not offered (" +
                                    JoinProtocols(offered) + ")",
             Cause("upgrade"));
      return;
    }
    response_ = {};

    phase_ = Phase::Open;
    // The stream belongs to this object, so a plain pointer is enough, and a shared_ptr stored
    // here would keep the session alive through its own member. The stream calls it from within
    // its read operations.
    ws_->control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::pong) OnPong();
    });
    // Both calls only start work whose handlers run later, so the listener hears of the opening
    // before it gets a message, even though it is told last.
    Read();
    ScheduleHeartbeat();
    if (listener_) listener_->OnTransportOpen();
  }

  // ---- messages ----

  void Read() {
    // Only one read may be pending at a time. OnRead or the receive window's resume callback
    // starts the next one.
    ws_->async_read(buffer_, [self = this->shared_from_this()](error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(error_code ec) {
    // Closing is let through on purpose: the peer's close frame arrives by this loop, and messages
    // sent before it are still delivered.
    if (phase_ == Phase::Closed) return;
    if (ec) {
      OnReadFailed(ec);
      return;
    }
    std::string text = beast::buffers_to_string(buffer_.data());
    // A read appends to the buffer, so without this the next message would begin with the old one.
    buffer_.consume(buffer_.size());
    // Counted in before it is handed over, so that its reader cannot count
    // it out first.
    bool room = true;
    if (listener_ && options_.settings.receiveWindow) room = options_.settings.receiveWindow->Add(text.size(), Resumer());
    if (listener_) listener_->OnTransportMessage(std::move(text));
    // With no read pending, incoming data piles up in the socket buffers until TCP itself slows
    // the sender down.
    if (!room) return;  // the reader's Release reads on
    // The listener may have closed the connection while handling the message, so the phase is
    // looked at again.
    if (phase_ == Phase::Open || phase_ == Phase::Closing) Read();
  }

  // Reads on, on the network thread, once the reader has made room.
  std::function<void()> Resumer() {
    // The callback is handed to the receive window, and a weak pointer keeps it from prolonging
    // the session's life. It may be called on the reader's thread, so the phase is checked and the
    // read started only in the posted step.
    return [weak = this->weak_from_this()] {
      auto self = weak.lock();
      if (!self) return;
      asio::post(self->ws_->get_executor(), [self] {
        if (self->phase_ == Phase::Open || self->phase_ == Phase::Closing) self->Read();
      });
    };
  }

  void OnReadFailed(error_code ec) {
    if (ec == websocket::error::closed) {
      const auto& peer = ws_->reason();
      // The peer's frame here answers our own close, so the listener gets the code and reason
      // given to Close, and the peer's code goes only into the cause.
      if (localClose_) {
        FinishLocalClose(static_cast<uint16_t>(peer.code));
        return;
      }
      // A close frame may carry no code at all, which is reported as 1005.
      uint16_t code = peer.code == websocket::close_code::none ? close_status::kNoStatus : peer.code;
      CloseCause cause = Cause("peer");
      cause.peerCode = code;
      Finish(code, std::string(peer.reason.data(), peer.reason.size()), std::move(cause));
      return;
    }
    // Handled ahead of SentStatusOf, which also knows this error, so that the reason can name the
    // limit.
    if (ec == websocket::error::message_too_big) {
      Finish(close_status::kTooBig,
             "Message larger than " + std::to_string(options_.settings.maxMessageBytes) + " bytes", Cause("read"));
      return;
    }
    // The stream has already told the peer why, with this status.
    if (uint16_t sent = SentStatusOf(ec)) {
      Finish(sent, "The console broke the WebSocket protocol: " + ec.message(), Cause("protocol"));
      return;
    }
    Finish(close_status::kAbnormal, "Connection lost: " + ec.message(), Cause("read"));
  }

  void WriteNext() {
    writing_ = true;
    ws_->text(true);
    // The write reads straight from the front text. Adding at the back of a deque leaves
    // references to its elements valid, so Send may queue more meanwhile, but the front must stay
    // in place until this handler runs.
    ws_->async_write(asio::buffer(queue_.front()), [self = this->shared_from_this()](error_code ec, size_t) {
      // Finish keeps the text in flight at the front (see there).
      self->queue_.pop_front();
      if (ec) {
        // This must come before Finish. The queue is empty by now, and with writing_ still set
        // Finish would step past a front text that is no longer there.
        self->writing_ = false;
        self->queue_.clear();
        if (self->phase_ == Phase::Open)
          self->Finish(close_status::kAbnormal, "Sending failed: " + ec.message(), Cause("send"));
        return;
      }
      // Once a close has begun, no further text is started, and those still queued are dropped by
      // Finish.
      if (!self->queue_.empty() && self->phase_ == Phase::Open)
        self->WriteNext();
      else
        self->writing_ = false;
    });
  }

  // ---- heartbeat ----

  void ScheduleHeartbeat() {
    // A single wait, not a repeating one: OnPong arms the next, so the period runs from the answer
    // and two rounds cannot overlap.
    heartbeatTimer_.expires_after(options_.settings.heartbeatPeriod);
    heartbeatTimer_.async_wait([self = this->shared_from_this()](error_code ec) {
      if (ec || self->phase_ != Phase::Open) return;
      self->HeartbeatRound();
    });
  }

  void HeartbeatRound() {
    if (!ws_->is_open()) {
      // The stream is failing the connection on its own (the peer broke the
      // protocol) and waits for the peer to hang up; it gets the close wait.
      closeTimer_.expires_after(options_.settings.waitTime);
      closeTimer_.async_wait([self = this->shared_from_this()](error_code ec) {
        if (ec || self->phase_ != Phase::Open) return;
        self->Finish(close_status::kAbnormal, "The console broke the WebSocket protocol and did not hang up",
                     TimedOut("protocol", "close"));
      });
      return;
    }
    // The unsolicited pong keeps idle-watching peers content; the ping is
    // the question that must be answered.
    ws_->async_pong({}, [self = this->shared_from_this()](error_code ec) {
      if (ec || self->phase_ != Phase::Open) return;
      // Set before the ping goes out, so that OnPong accepts the answer however soon it comes.
      self->awaitingPong_ = true;
      self->pongTimer_.expires_after(self->options_.settings.waitTime);
      self->pongTimer_.async_wait([self](error_code ec) {
        if (ec || !self->awaitingPong_ || self->phase_ != Phase::Open) return;
        self->Finish(close_status::kAbnormal,
                     "No answer to the heartbeat ping within " +
                         std::to_string(self->options_.settings.waitTime.count()) + " ms",
                     TimedOut("read", "ping"));
      });
      self->pingSentAt_ = std::chrono::steady_clock::now();
      self->ws_->async_ping({}, [](error_code) {});
    });
  }

  void OnPong() {
    // A pong that arrives while no ping is outstanding does not count and must not start a second
    // heartbeat chain.
    if (!awaitingPong_) return;
    awaitingPong_ = false;
    pongTimer_.cancel();
    if (listener_) listener_->OnTransportHeartbeat(std::chrono::steady_clock::now() - pingSentAt_);
    // The listener may have closed the connection in the call above.
    if (phase_ == Phase::Open) ScheduleHeartbeat();
  }

  // ---- the end ----

  void FinishLocalClose(uint16_t peerCode = 0) {
    if (!localClose_) return;
    CloseCause cause = Cause("local");
    // Zero stands for no code read from the peer, as when async_close completes before the read
    // loop has seen the close frame.
    cause.peerCode = peerCode;
    Finish(localClose_->first, localClose_->second, std::move(cause));
  }

  // The single exit: tears everything down (closing the socket with no
  // status when it is still up) and reports the close once.
  void Finish(uint16_t code, std::string reason, CloseCause cause) {
    if (phase_ == Phase::Closed) return;
    // Set before anything is cancelled: the handlers of the cancelled operations still run later,
    // and this is what makes them return.
    phase_ = Phase::Closed;
    error_code ignored;
    resolver_.cancel();
    acceptor_.close(ignored);
    acceptTimer_.cancel();
    heartbeatTimer_.cancel();
    pongTimer_.cancel();
    closeTimer_.cancel();
    awaitingPong_ = false;
    // Errors are ignored because the socket may not have been opened yet.
    Socket().shutdown(tcp::socket::shutdown_both, ignored);
    Socket().close(ignored);
    // A write may still be in flight: its buffer is the front text, which
    // its completion handler removes.
    if (writing_)
      queue_.erase(queue_.begin() + 1, queue_.end());
    else
      queue_.clear();
    // The pointer is cleared before the call, so whatever the listener does in it, this session
    // does not call it again.
    if (TransportListener* listener = std::exchange(listener_, nullptr))
      listener->OnTransportClose(code, std::move(reason), cause);
  }

  TransportOptions options_;
  // Not owned. It must stay valid until Detach or the close report, after which it is null.
  TransportListener* listener_;
  Phase phase_ = Phase::Idle;

  tcp::resolver resolver_;
  tcp::acceptor acceptor_;
  asio::steady_timer acceptTimer_;
  asio::steady_timer heartbeatTimer_;
  asio::steady_timer pongTimer_;
  asio::steady_timer closeTimer_;
  // The TLS context outlives the stream that uses it.
  std::optional<ssl::context> tls_;
  std::optional<websocket::stream<Next>> ws_;

  websocket::response_type response_;
  beast::flat_buffer buffer_;
  // While writing_ is set, the front element is the buffer of the write in flight.
  std::deque<std::string> queue_;
  bool writing_ = false;
  bool awaitingPong_ = false;
  std::chrono::steady_clock::time_point pingSentAt_;
  std::optional<std::pair<uint16_t, std::string>> localClose_;
};

}  // namespace

std::shared_ptr<WsTransport> WsTransport::Create(boost::asio::io_context& io, TransportOptions options,
                                                 TransportListener* listener) {
  // The scheme settles the type of the session here, once. make_shared matters, as
  // shared_from_this works only on an object that a shared_ptr owns.
  if (options.url.secure) return std::make_shared<WsSession<true>>(io, std::move(options), listener);
  return std::make_shared<WsSession<false>>(io, std::move(options), listener);
}

}  // namespace kx
