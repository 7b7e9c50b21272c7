/*
 * Runs an HTTP or HTTPS server on a background thread and lets the owning thread steer it and read
 * what it recorded. Start prepares TLS when asked, binds, gives the routes their public address
 * and only then accepts connections and launches the thread; Stop closes the server from that
 * thread and joins it. The steering and reading methods go straight to the route tables and the
 * request log on the caller's thread, without passing through the io_context. The request log is a
 * member of its own, so it can still be read after Stop.
 */
#include "service_emulator/service_emulator.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include <fstream>

#include "service_emulator/http_server.h"
#include "service_emulator/self_signed_certificate.h"

namespace kx::service_emulator {

namespace asio = boost::asio;

ServiceEmulator::ServiceEmulator(EmulatorOptions options)
    : options_(std::move(options)), log_(options_.logSink), io_(std::make_unique<asio::io_context>(1)) {
  // Passes the member options_, since the parameter has been moved from. ServiceRoutes keeps
  // references to the options, the log and the request log, so all three must outlive it.
  routes_ = std::make_unique<ServiceRoutes>(options_, log_, requests_, io_->get_executor());
}

ServiceEmulator::~ServiceEmulator() { Stop(); }

bool ServiceEmulator::Start(std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (running_ || server_) {
    *error = "already started";
    return false;
  }
  if (options_.tls) {
    auto pair = MakeSelfSignedCertificate(error);
    if (!pair) return false;
    try {
      tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
      tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1);
      tls_->use_certificate_chain(asio::buffer(pair->certificatePem));
      tls_->use_private_key(asio::buffer(pair->privateKeyPem), asio::ssl::context::pem);
    } catch (const std::exception& e) {
      *error = std::string("TLS setup failed: ") + e.what();
      return false;
    }
    certificatePem_ = pair->certificatePem;
    if (!options_.certOut.empty()) {
      std::ofstream out(options_.certOut, std::ios::binary | std::ios::trunc);
      out << certificatePem_;
      // The flush forces the buffered bytes out, so a failed open or write also shows up here.
      if (!out.flush()) {
        *error = "cannot write the certificate to " + options_.certOut;
        return false;
      }
    }
  }
  server_ = std::make_unique<HttpServer>(*io_, options_, log_, requests_, *routes_, tls_.get());
  if (!server_->Listen(error)) {
    // Dropping the server lets a later Start get past the check for an existing one.
    server_.reset();
    return false;
  }
  // Read back after binding because BaseUrl is built from it, and the routes need the finished
  // address before a first request can be answered.
  port_ = server_->Port();
  routes_->SetBaseUrl(BaseUrl());
  server_->StartAccepting();
  running_ = true;
  thread_ = std::thread([this] {
    // The guard keeps run() from returning while no handler is pending, so a normal return means
    // stop() was called. After an exception run() can be entered again directly, and the handlers
    // still queued are kept.
    auto guard = asio::make_work_guard(*io_);
    while (true) {
      try {
        io_->run();
        return;
      } catch (const std::exception& e) {
        // A fault in one exchange must not take the emulator down.
        log_.Write("Run", std::string("handler failed: ") + e.what());
      }
    }
  });
  return true;
}

void ServiceEmulator::Stop() {
  if (!running_) return;
  running_ = false;
  // Closing on the server thread keeps it from racing with a running handler. server_ may go only
  // after the join, and Stop must not be called from a handler, as the thread would then have to
  // join itself.
  asio::post(*io_, [this] {
    server_->Close();
    io_->stop();
  });
  thread_.join();
  server_.reset();
  // Destroying the io_context destroys the handlers still pending, and with
  // them the connections they hold.
  io_.reset();
}

std::string ServiceEmulator::BaseUrl() const {
  std::string host = options_.host == "localhost" ? "127.0.0.1" : options_.host;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return std::string(options_.tls ? "https://" : "http://") + host + ":" + std::to_string(port_) + "/";
}

void ServiceEmulator::RegisterConsole(ConsoleEntry entry) { routes_->Consoles().Register(std::move(entry)); }

bool ServiceEmulator::RemoveConsole(const std::string& pairingCode) { return routes_->Consoles().Remove(pairingCode); }

void ServiceEmulator::SetFault(const std::string& route, const Fault& fault) { routes_->Faults().Set(route, fault); }

bool ServiceEmulator::SetFault(const std::string& route, const std::string& kind, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  // Route and kind are both checked before the table is touched, so a refused call leaves the
  // earlier faults as they were.
  if (!IsFaultRoute(route)) {
    *error = "fault: unknown route \"" + route + "\"";
    return false;
  }
  auto fault = ParseFault(kind, error);
  if (!fault) return false;
  routes_->Faults().Set(route, *fault);
  return true;
}

void ServiceEmulator::ClearFaults() { routes_->Faults().Clear(); }

void ServiceEmulator::SetContent(const std::string& name, LightJSON::JSONPtr document) {
  routes_->Content().Set(name, std::move(document));
}

std::vector<RecordedRequest> ServiceEmulator::Requests() const { return requests_.All(); }

bool ServiceEmulator::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  return requests_.WaitFor(count, timeout);
}

void ServiceEmulator::ClearRequests() { requests_.Clear(); }

LightJSON::JSONPtr ServiceEmulator::RequestsJson() const { return requests_.ToJson(); }

std::vector<PunchRecord> ServiceEmulator::Punches() const { return routes_->Punches(); }

std::vector<ControllerSession> ServiceEmulator::Sessions() const { return routes_->Sessions(); }

}  // namespace kx::service_emulator
