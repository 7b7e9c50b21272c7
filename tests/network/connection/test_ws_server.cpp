/*
 * Runs a one-thread Asio loop that accepts or dials TCP connections and speaks the server side of
 * WebSocket on them. Calls from the test thread are posted to that loop, so sessions need no
 * locks. Each session goes from the TLS handshake, if there is one, to the request, the upgrade
 * and the read loop, and reports what it sees through Update, which changes the shared Observed
 * under a mutex and wakes WaitFor. The completion handlers of a session's async operations hold a
 * shared pointer to it, which keeps it alive while one is pending.
 */
#include "network/connection/test_ws_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>

#include <deque>
#include <type_traits>
#include <utility>

#include "network/connection/test_certificate.h"

namespace kx::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// Takes the text before the first comma: "kx-a, kx-b" gives "kx-a". Without a comma find returns
// npos and the whole text is taken; an empty offer stays empty.
std::string FirstProtocol(std::string_view offered) {
  std::string first(offered.substr(0, offered.find(',')));
  while (!first.empty() && first.back() == ' ') first.pop_back();
  return first;
}

}  // namespace

class TestWsServer::Session {
 public:
  virtual ~Session() = default;
  virtual void Start() = 0;
  virtual void Send(std::string text) = 0;
  virtual void Close(uint16_t code, std::string reason) = 0;
  virtual void Drop() = 0;
};

struct TestWsServer::Io {
  // Declared first so that it is destroyed last, after the acceptor and sessions that use it.
  asio::io_context context{1};
  std::optional<ssl::context> tls;
  tcp::acceptor acceptor{context};
  std::shared_ptr<Session> current;
  // Weak, so the list does not keep ended sessions alive; the destructor skips those already gone.
  std::vector<std::weak_ptr<Session>> all;
  std::function<void(tcp::socket)> serve;
  std::thread thread;
};

namespace {

template <bool Tls>
class SessionImpl final : public TestWsServer::Session, public std::enable_shared_from_this<SessionImpl<Tls>> {
  using Next = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

 public:
  using Update = std::function<void(const std::function<void(TestWsServer::Observed&)>&)>;

  SessionImpl(tcp::socket socket, ssl::context* tls, TestWsServerOptions options, Update update)
      : options_(std::move(options)), update_(std::move(update)) {
    if constexpr (Tls)
      ws_.emplace(std::move(socket), *tls);
    else
      ws_.emplace(std::move(socket));
  }

  void Start() override {
    if constexpr (Tls) {
      ws_->next_layer().async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](error_code ec) {
        if (ec) return self->Ended();
        self->ReadRequest();
      });
    } else {
      ReadRequest();
    }
  }

  // The client may see the upgrade before the server side has finished it:
  // anything asked for until then waits for it.
  void Send(std::string text) override {
    if (!open_) {
      // The action holds a bare this because it is stored in the session itself; a shared pointer
      // here would be a cycle. It runs from the accept handler, which holds the session.
      pending_.push_back([this, text = std::move(text)]() mutable { Send(std::move(text)); });
      return;
    }
    queue_.push_back(std::move(text));
    // The front entry is the one being written. With a write under way the size is now at least 2
    // and WriteNext picks the text up later, since Beast permits one write at a time.
    if (queue_.size() == 1) WriteNext();
  }

  void Close(uint16_t code, std::string reason) override {
    if (!open_) {
      pending_.push_back([this, code, reason = std::move(reason)]() mutable { Close(code, std::move(reason)); });
      return;
    }
    websocket::close_reason frame(code);
    frame.reason.assign(reason.data(), reason.size());
    ws_->async_close(frame, [self = this->shared_from_this()](error_code) { self->Ended(); });
  }

  void Drop() override {
    error_code ignored;
    // Closing the bottom socket skips both the close frame and the TLS shutdown; a pending read
    // then fails and its handler calls Ended.
    beast::get_lowest_layer(*ws_).socket().close(ignored);
  }

 private:
  void ReadRequest() {
    http::async_read(ws_->next_layer(), buffer_, request_, [self = this->shared_from_this()](error_code ec, size_t) {
      if (ec) return self->Ended();
      self->Accept();
    });
  }

  void Accept() {
    std::string offered(request_[http::field::sec_websocket_protocol]);
    update_([&](TestWsServer::Observed& o) { o.offeredProtocols = offered; });
    std::string selected = options_.selectProtocol ? *options_.selectProtocol : FirstProtocol(offered);
    // The decorator runs later, while Beast builds the response, so it owns a copy of the selected
    // name.
    ws_->set_option(websocket::stream_base::decorator([selected](websocket::response_type& response) {
      if (!selected.empty()) response.set(http::field::sec_websocket_protocol, selected);
    }));
    // Beast calls this from within a read, so pings and pongs are counted only while keepReading
    // keeps a read going.
    ws_->control_callback([this](websocket::frame_type kind, beast::string_view) {
      update_([&](TestWsServer::Observed& o) {
        if (kind == websocket::frame_type::ping) ++o.pings;
        if (kind == websocket::frame_type::pong) ++o.pongs;
      });
    });
    ws_->async_accept(request_, [self = this->shared_from_this()](error_code ec) {
      if (ec) return self->Ended();
      self->update_([](TestWsServer::Observed& o) { o.upgraded = true; });
      // Set before the pending actions run: with open_ still false each would put itself back into
      // pending_.
      self->open_ = true;
      for (auto& action : std::exchange(self->pending_, {})) action();
      if (self->options_.keepReading) self->Read();
    });
  }

  void Read() {
    ws_->async_read(message_, [self = this->shared_from_this()](error_code ec, size_t) {
      if (ec) {
        if (ec == websocket::error::closed) {
          auto reason = self->ws_->reason();
          self->update_([&](TestWsServer::Observed& o) {
            o.closeCode = reason.code;
            o.closeReason.assign(reason.reason.data(), reason.reason.size());
          });
        }
        return self->Ended();
      }
      std::string text = beast::buffers_to_string(self->message_.data());
      self->message_.consume(self->message_.size());
      self->update_([&](TestWsServer::Observed& o) { o.received.push_back(text); });
      if (self->options_.echo) self->Send(text);
      self->Read();
    });
  }

  void WriteNext() {
    ws_->text(true);
    // The buffer points into the string at the front, which stays put when push_back adds to the
    // deque and is removed only once the write is done.
    ws_->async_write(asio::buffer(queue_.front()), [self = this->shared_from_this()](error_code ec, size_t) {
      self->queue_.pop_front();
      if (ec) {
        self->queue_.clear();
        return;
      }
      if (!self->queue_.empty()) self->WriteNext();
    });
  }

  void Ended() {
    update_([](TestWsServer::Observed& o) { o.gone = true; });
  }

  TestWsServerOptions options_;
  Update update_;
  std::optional<websocket::stream<Next>> ws_;
  beast::flat_buffer buffer_;
  beast::flat_buffer message_;
  http::request<http::string_body> request_;
  std::deque<std::string> queue_;
  bool open_ = false;
  std::vector<std::function<void()>> pending_;
};

}  // namespace

TestWsServer::TestWsServer(TestWsServerOptions options) : io_(std::make_unique<Io>()), options_(options) {
  // The PEM texts are loaded into the TLS context here and the pointer is not followed again, so
  // the certificate need only live through the constructor.
  if (options_.certificate) {
    io_->tls.emplace(ssl::context::tls_server);
    const auto& cert = options_.certificate->certificatePem;
    const auto& key = options_.certificate->privateKeyPem;
    io_->tls->use_certificate_chain(asio::buffer(cert));
    io_->tls->use_private_key(asio::buffer(key), ssl::context::pem);
    SSL_CTX_set_tlsext_servername_arg(io_->tls->native_handle(), this);
    SSL_CTX_set_tlsext_servername_callback(io_->tls->native_handle(), &TestWsServer::OnServerName);
  }
  // Port 0 lets the system pick a free port, read back below once bound.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  io_->acceptor.open(endpoint.protocol());
  io_->acceptor.bind(endpoint);
  io_->acceptor.listen();
  port_ = io_->acceptor.local_endpoint().port();

  io_->serve = [this](tcp::socket socket) {
    auto update = [this](const std::function<void(Observed&)>& change) { Update(change); };
    std::shared_ptr<Session> session;
    if (io_->tls)
      session = std::make_shared<SessionImpl<true>>(std::move(socket), &*io_->tls, options_, update);
    else
      session = std::make_shared<SessionImpl<false>>(std::move(socket), nullptr, options_, update);
    io_->current = session;
    io_->all.push_back(session);
    session->Start();
  };
  // Posted before the thread starts, because run() returns at once when it finds no work.
  asio::post(io_->context, [this] { AcceptNext(); });
  io_->thread = std::thread([this] { io_->context.run(); });
}

void TestWsServer::AcceptNext() {
  io_->acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    if (ec) return;
    io_->serve(std::move(socket));
    AcceptNext();
  });
}

TestWsServer::~TestWsServer() {
  // Sessions belong to the loop's thread, so they are dropped there. The join below must finish
  // before any member goes, as handlers still reach this object through Update.
  asio::post(io_->context, [this] {
    error_code ignored;
    io_->acceptor.close(ignored);
    // Every connection ends here, so run() runs out of work and returns.
    for (auto& weak : io_->all)
      if (auto session = weak.lock()) session->Drop();
    io_->current.reset();
  });
  io_->thread.join();
}

bool TestWsServer::DialAndServe(uint16_t port) {
  tcp::socket socket(io_->context);
  error_code ec;
  // Blocks the calling thread; the session is created later on the loop, so true means connected,
  // not upgraded.
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return false;
  asio::post(io_->context, [this, s = std::make_shared<tcp::socket>(std::move(socket))] { io_->serve(std::move(*s)); });
  return true;
}

void TestWsServer::Send(std::string text) {
  asio::post(io_->context, [this, text = std::move(text)]() mutable {
    if (io_->current) io_->current->Send(std::move(text));
  });
}

void TestWsServer::Close(uint16_t code, std::string reason) {
  asio::post(io_->context, [this, code, reason = std::move(reason)]() mutable {
    if (io_->current) io_->current->Close(code, std::move(reason));
  });
}

void TestWsServer::Drop() {
  asio::post(io_->context, [this] {
    if (io_->current) io_->current->Drop();
  });
}

int TestWsServer::OnServerName(SSL* ssl, int*, void* arg) {
  // Null when the client sent no server name; serverName is then left as it was and the handshake
  // goes on.
  const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
  if (name) static_cast<TestWsServer*>(arg)->Update([&](Observed& o) { o.serverName = name; });
  return SSL_TLSEXT_ERR_OK;
}

void TestWsServer::Update(const std::function<void(Observed&)>& change) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Runs under the mutex, so a change must not call Snapshot or WaitFor, which lock it too.
    change(observed_);
  }
  changed_.notify_all();
}

TestWsServer::Observed TestWsServer::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return observed_;
}

bool TestWsServer::WaitFor(const std::function<bool(const Observed&)>& condition,
                           std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is checked before the first wait, so an event that came earlier is not missed.
  // On timeout the result is the condition's final value.
  return changed_.wait_for(lock, limit, [&] { return condition(observed_); });
}

}  // namespace kx::testing
