/*
 * Accepts loopback connections and runs one HTTP session on each, plain or over TLS. A session
 * reads the header and then the body, resolves the route, records the request, applies the fault
 * switch of the route and lets the handler answer; after the write it reads the next request or
 * closes. Each pending operation holds a shared pointer to its session, so the session lives until
 * nothing is outstanding. Listen must succeed before StartAccepting, and the server, options, log
 * and routes must outlive the handlers that refer to them.
 */
#include "service_emulator/http_server.h"

#include <boost/asio/write.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace kx::service_emulator {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The peer may already be gone, in which case the lookup fails and the log shows "?" instead of an
// address.
std::string EndpointText(const tcp::socket& socket) {
  error_code ec;
  tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return "?";
  return remote.address().to_string() + ":" + std::to_string(remote.port());
}

// Ordinary ways for a connection to end. OnRead drops these quietly, while other read errors are
// logged and answered.
bool IsDisconnect(const error_code& ec) {
  return ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
         ec == asio::error::operation_aborted || ec == asio::error::broken_pipe ||
         ec == asio::ssl::error::stream_truncated || ec == asio::error::bad_descriptor;
}

// Keeps every field exactly as it arrived: the library's own message type
// groups repeated names together, which would hide the order on the wire.
class RecordingParser : public http::basic_parser<true> {
 public:
  std::string method;
  std::string target;
  std::vector<HttpHeader> fields;
  std::string body;
  bool expectContinue = false;

 private:
  void on_request_impl(http::verb, beast::string_view methodText, beast::string_view targetText, int,
                       error_code&) override {
    method = std::string(methodText);
    target = std::string(targetText);
  }
  void on_response_impl(int, beast::string_view, int, error_code&) override {}
  void on_field_impl(http::field name, beast::string_view nameText, beast::string_view value,
                     error_code&) override {
    // The flag is set while the header is parsed, so ReadBody can rely on it. The field is
    // recorded like any other.
    if (name == http::field::expect && EqualsNoCase(value, "100-continue")) expectContinue = true;
    fields.push_back({std::string(nameText), std::string(value)});
  }
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) override {
    // The length is known only when the client announced one; a chunked body simply grows as it
    // arrives.
    if (length) body.reserve(static_cast<size_t>(*length));
  }
  size_t on_body_impl(beast::string_view data, error_code&) override {
    body.append(data.data(), data.size());
    return data.size();
  }
  void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}
  // Chunk data is appended without its framing, so a chunked body looks the same to the routes as
  // one sent in one piece.
  size_t on_chunk_body_impl(std::uint64_t, beast::string_view data, error_code&) override {
    body.append(data.data(), data.size());
    return data.size();
  }
  void on_finish_impl(error_code&) override {}
};

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

  HttpSession(Stream stream, const EmulatorOptions& options, EmulatorLog& log, RequestLog& requests,
              ServiceRoutes& routes, std::string remote)
      : stream_(std::move(stream)), options_(options), log_(log), requests_(requests), routes_(routes),
        timer_(stream_.get_executor()), remote_(std::move(remote)) {}

  // Kept apart from the constructor because shared_from_this needs a shared pointer that already
  // owns the session.
  void Start() {
    if constexpr (kTls) {
      // Bounds the handshake, so a client that connects and stays silent does not hold the session
      // open.
      beast::get_lowest_layer(stream_).expires_after(options_.readTimeout);
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](const error_code& ec) {
                                if (ec) {
                                  self->log_.Write("Serve", "TLS handshake with " + self->remote_ +
                                                                " failed: " + ec.message());
                                  return self->Drop();
                                }
                                self->ReadRequest();
                              });
    } else {
      ReadRequest();
    }
  }

 private:
  void ReadRequest() {
    // A parser handles one message, so each request on a kept-alive connection gets a new one. The
    // buffer is kept, because it may already hold the start of the next request.
    parser_.emplace();
    parser_->body_limit(options_.bodyLimit);
    parser_->header_limit(static_cast<std::uint32_t>(options_.headerLimit));
    beast::get_lowest_layer(stream_).expires_after(options_.readTimeout);
    // The header is read separately from the body to give ReadBody the chance to send "100
    // Continue" in between.
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](const error_code& ec, size_t) {
                              if (ec) return self->OnRead(ec);
                              self->ReadBody();
                            });
  }

  // A client that announced its body waits for "100 Continue" before sending it.
  void ReadBody() {
    auto self = this->shared_from_this();
    auto readRest = [self] {
      http::async_read(self->stream_, self->buffer_, *self->parser_,
                       [self](const error_code& ec, size_t) { self->OnRead(ec); });
    };
    // A request that is complete after its header has no body to wait for, so the interim answer
    // is skipped. The read then finishes at once and still goes through OnRead.
    if (!parser_->expectContinue || parser_->is_done()) return readRest();
    // Static, since the buffer passed to async_write only points at the text and must stay valid
    // until the write ends.
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    asio::async_write(stream_, asio::buffer(kContinue), [self, readRest](const error_code& ec, size_t) {
      if (ec) return self->Drop();
      readRest();
    });
  }

  // Common end of reading, for failures and complete requests alike. The order for a complete
  // request matters: resolve, record, refuse a bad query, then apply faults. So the request log
  // also holds requests that are refused or never answered.
  void OnRead(const error_code& ec) {
    if (ec) {
      if (ec == beast::error::timeout) {
        // Only a request that had begun is worth a log line; an idle kept-alive connection that
        // times out is closed silently.
        if (parser_->got_some()) {
          log_.Write("Serve", "request from " + remote_ + " not complete within " +
                                  std::to_string(options_.readTimeout.count()) + " ms; connection closed");
        }
        return Drop();
      }
      if (IsDisconnect(ec)) return Drop();
      int status = 400;
      if (ec == http::error::body_limit) status = 413;
      if (ec == http::error::header_limit) status = 431;
      log_.Write("Serve", "malformed request from " + remote_ + " answered " + std::to_string(status) + ": " +
                              ec.message());
      OutgoingResponse refusal = ErrorResponse(status, "MalformedRequest", ec.message());
      // The connection is not kept, because after a parse error the start of the next request is
      // unknown. Record id 0 says that this request was not recorded.
      return Send(std::move(refusal), false, 0);
    }
    IncomingRequest request;
    request.method = std::move(parser_->method);
    request.target = std::move(parser_->target);
    request.headers = std::move(parser_->fields);
    request.body = std::move(parser_->body);
    // Taken from the parser now, because the answer may be sent much later.
    keepAlive_ = parser_->keep_alive();

    size_t question = request.target.find('?');
    // For "/songs?a=1" the path is "/songs" and the query text "a=1". Without a question mark,
    // substr(0, npos) keeps the whole target.
    request.path = request.target.substr(0, question);
    std::optional<QueryList> query =
        question == std::string::npos ? QueryList{} : ParseQuery(std::string_view(request.target).substr(question + 1));

    ServiceRoutes::Resolved resolved = routes_.Resolve(request);
    uint64_t recordId = 0;
    // Admin requests stay out of the request log and keep id 0, which makes Send skip the status
    // update.
    if (!resolved.admin) {
      RecordedRequest record;
      record.method = request.method;
      record.target = request.target;
      record.headers = request.headers;
      record.body = request.body;
      record.route = resolved.route;
      recordId = requests_.Add(std::move(record));
    }
    if (!resolved.handler && resolved.failure.status == 400) {
      log_.Write("Serve", "malformed path from " + remote_ + ": " + request.target);
    }
    // This comes after the request was recorded, so the 400 is entered as its status.
    if (!query) {
      log_.Write("Serve", "malformed query from " + remote_ + ": " + request.target);
      return Send(ErrorResponse(400, "MalformedQuery", "the query holds a broken escape"), keepAlive_, recordId);
    }
    request.query = std::move(*query);
    request_ = std::move(request);
    resolved_ = std::move(resolved);
    recordId_ = recordId;

    // A request with no route name skips the table, so not even the "*" switch affects it.
    Fault fault = resolved_.route.empty() ? Fault{} : routes_.Faults().For(resolved_.route);
    // The checks are a ranking: close wins over never, and both win over a delay. With
    // "delay:500,close" the connection drops at once. Neither reaches Send, so no status is set on
    // the record.
    if (fault.close) {
      log_.Write("Fault", request_.method + " " + request_.target + ": connection dropped");
      return Drop();
    }
    if (fault.never) {
      log_.Write("Fault", request_.method + " " + request_.target + ": no answer");
      return Hang();
    }
    if (fault.delay.count() > 0) {
      timer_.expires_after(fault.delay);
      // The wait keeps the session alive through self and carries the status along, so a later
      // change to the fault table does not alter this answer.
      timer_.async_wait([self = this->shared_from_this(), status = fault.status](const error_code& wec) {
        if (!wec) self->Answer(status);
      });
      return;
    }
    Answer(fault.status);
  }

  // A nonzero status replaces the route's answer and its handler does not run. With 0 the handler
  // runs and may reply at once or later.
  void Answer(int faultStatus) {
    if (faultStatus != 0) {
      OutgoingResponse response;
      response.status = faultStatus;
      // Statuses that carry no body get an empty response without a content type; the others get
      // an error document that names the route.
      if (faultStatus != 304 && faultStatus != 204 && faultStatus >= 200) {
        response = ErrorResponse(faultStatus, "InjectedFault", "fault switch on route " + resolved_.route);
      } else {
        response.contentType.clear();
      }
      return Send(std::move(response), keepAlive_, recordId_);
    }
    // Shared by all copies of the reply, so only the first call sends. If a handler replies and
    // then throws, the 500 from the catch block is ignored instead of starting a second write on
    // the stream.
    auto replied = std::make_shared<bool>(false);
    Reply reply = [self = this->shared_from_this(), replied](OutgoingResponse response) {
      if (*replied) return;
      *replied = true;
      self->Send(std::move(response), self->keepAlive_, self->recordId_);
    };
    try {
      routes_.Run(resolved_, request_, reply);
    } catch (const std::exception& e) {
      log_.Write("Serve", request_.method + " " + request_.target + " failed: " + e.what());
      reply(ErrorResponse(500, "InternalError", "the emulator failed on this request"));
    }
  }

  // Writes one response and decides what follows: the next request when the connection is kept,
  // otherwise Close. The message is captured by the completion handler because async_write refers
  // to it until it is done.
  void Send(OutgoingResponse response, bool keepAlive, uint64_t recordId) {
    if (recordId != 0) requests_.SetStatus(recordId, response.status);
    auto message = std::make_shared<http::response<http::string_body>>();
    message->version(11);
    message->result(static_cast<unsigned>(response.status));
    message->reason(StatusReason(response.status));
    message->set(http::field::server, "kx-service-emulator");
    // These statuses must not carry a body, so whatever body the route supplied is left out.
    bool bodyless = response.status == 304 || response.status == 204 || response.status < 200;
    if (!bodyless) {
      if (!response.contentType.empty()) message->set(http::field::content_type, response.contentType);
      message->body() = std::move(response.body);
    }
    // insert keeps repeated names as separate fields, where set would replace the earlier one.
    for (const HttpHeader& h : response.headers) message->insert(h.name, h.value);
    message->keep_alive(keepAlive);
    // Derives the length field from the body, so it has to come after the body is set.
    message->prepare_payload();
    beast::get_lowest_layer(stream_).expires_after(options_.readTimeout);
    http::async_write(stream_, *message,
                      [self = this->shared_from_this(), message, keepAlive](const error_code& ec, size_t) {
                        if (ec) return self->Drop();
                        if (!keepAlive) return self->Close();
                        self->ReadRequest();
                      });
  }

  // Holds the connection without answering until the peer goes away or the
  // emulator stops; what the peer sends meanwhile is read and ignored.
  void Hang() {
    // The deadline left from reading the request would otherwise end the silence early.
    beast::get_lowest_layer(stream_).expires_never();
    // Reads from the bare socket beneath any TLS layer; the bytes are thrown away, and the read
    // serves only to notice that the peer has left.
    beast::get_lowest_layer(stream_).socket().async_read_some(
        asio::buffer(sink_), [self = this->shared_from_this()](const error_code& ec, size_t) {
          if (ec) return self->Drop();
          self->Hang();
        });
  }

  void Close() {
    if constexpr (kTls) {
      // A peer that does not answer the TLS shutdown holds the session for at most a second; the
      // result is ignored and the socket is closed either way.
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(1));
      stream_.async_shutdown([self = this->shared_from_this()](const error_code&) { self->Drop(); });
    } else {
      error_code ignored;
      // Ends the sending side before the socket is closed; a failure is ignored because the
      // connection is finished anyway.
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      Drop();
    }
  }

  // Closing makes pending operations on the socket complete with an error, and once their handlers
  // are gone the session is freed.
  void Drop() {
    error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

  // Declared before timer_, whose initializer takes the executor from this stream.
  Stream stream_;
  const EmulatorOptions& options_;
  EmulatorLog& log_;
  RequestLog& requests_;
  ServiceRoutes& routes_;
  asio::steady_timer timer_;
  std::string remote_;
  beast::flat_buffer buffer_;
  std::optional<RecordingParser> parser_;
  IncomingRequest request_;
  ServiceRoutes::Resolved resolved_;
  uint64_t recordId_ = 0;
  bool keepAlive_ = true;
  char sink_[512];
};

}  // namespace

HttpServer::HttpServer(asio::io_context& io, const EmulatorOptions& options, EmulatorLog& log,
                       RequestLog& requests, ServiceRoutes& routes, asio::ssl::context* tls)
    : io_(io), options_(options), log_(log), requests_(requests), routes_(routes), tls_(tls), acceptor_(io),
      retryTimer_(io) {}

// Refuses a host that is not loopback before opening anything. It only binds and listens; no
// connection is taken until StartAccepting.
bool HttpServer::Listen(std::string* error) {
  if (!IsLoopbackHost(options_.host)) {
    *error = "host " + options_.host + " is not a loopback address";
    return false;
  }
  error_code ec;
  // make_address reads numeric addresses only, so the name "localhost" is translated by hand.
  asio::ip::address address = asio::ip::make_address(options_.host == "localhost" ? "127.0.0.1" : options_.host, ec);
  if (ec) {
    *error = "bad host " + options_.host + ": " + ec.message();
    return false;
  }
  tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), ec);
  // Each step runs only if the one before succeeded, so the message below reports the first
  // failure.
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " + ec.message();
    return false;
  }
  // Asks the socket for its port, because with port 0 in the options the system picks a free one.
  port_ = acceptor_.local_endpoint().port();
  return true;
}

void HttpServer::StartAccepting() { Accept(); }

// Stops new connections and the pending retry; sessions already running are left alone.
void HttpServer::Close() {
  error_code ignored;
  acceptor_.close(ignored);
  retryTimer_.cancel();
}

void HttpServer::Accept() {
  acceptor_.async_accept(io_, [this](const error_code& ec, tcp::socket socket) {
    // Close ends the loop here. The is_open test also covers an accept that completed just before
    // the acceptor was closed.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors or the like: wait a little instead of spinning.
      log_.Write("Accept", ec.message());
      retryTimer_.expires_after(std::chrono::milliseconds(50));
      retryTimer_.async_wait([this](const error_code& wec) {
        if (!wec) Accept();
      });
      return;
    }
    {
      // Read now, because the socket is moved into the session's stream next.
      std::string remote = EndpointText(socket);
      // A null TLS context selects plain HTTP, for the whole life of the server.
      if (tls_) {
        std::make_shared<HttpSession<TlsStream>>(TlsStream(std::move(socket), *tls_), options_, log_, requests_,
                                                 routes_, std::move(remote))
            ->Start();
      } else {
        std::make_shared<HttpSession<PlainStream>>(PlainStream(std::move(socket)), options_, log_, requests_,
                                                   routes_, std::move(remote))
            ->Start();
      }
    }
    // The session has only started its first operation, so the next accept is queued without
    // waiting for it.
    Accept();
  });
}

}  // namespace kx::service_emulator
