// The controller-service emulator as an object: start it on a loopback port,
// steer it (consoles, faults, content), read back what the phone sent, stop
// it. Tests embed it; the kx-service-emulator program wraps it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "json/json.h"
#include "service_emulator/console_registry.h"
#include "service_emulator/fault_table.h"
#include "service_emulator/options.h"
#include "service_emulator/request_log.h"
#include "service_emulator/service_routes.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace kx::service_emulator {

class HttpServer;

class ServiceEmulator {
 public:
  explicit ServiceEmulator(EmulatorOptions options = {});
  ~ServiceEmulator();
  ServiceEmulator(const ServiceEmulator&) = delete;
  ServiceEmulator& operator=(const ServiceEmulator&) = delete;

  // Binds, writes the certificate when asked, and starts serving on a thread
  // of its own. False with a reason when it cannot.
  bool Start(std::string* error = nullptr);
  // Closes every connection, including those held by a "never" fault. Safe to
  // call more than once.
  void Stop();

  uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT/" (https with TLS).
  std::string BaseUrl() const;
  // The certificate served with TLS (PEM), empty without.
  const std::string& CertificatePem() const { return certificatePem_; }

  void RegisterConsole(ConsoleEntry entry);
  bool RemoveConsole(const std::string& pairingCode);
  void SetFault(const std::string& route, const Fault& fault);
  // KIND text as on the command line; false with a reason when unreadable.
  bool SetFault(const std::string& route, const std::string& kind, std::string* error = nullptr);
  void ClearFaults();
  void SetContent(const std::string& name, LightJSON::JSONPtr document);

  std::vector<RecordedRequest> Requests() const;
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  void ClearRequests();
  LightJSON::JSONPtr RequestsJson() const;
  std::vector<PunchRecord> Punches() const;
  std::vector<ControllerSession> Sessions() const;

 private:
  EmulatorOptions options_;
  EmulatorLog log_;
  RequestLog requests_;
  std::unique_ptr<boost::asio::io_context> io_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  std::unique_ptr<ServiceRoutes> routes_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
  std::string certificatePem_;
  uint16_t port_ = 0;
  bool running_ = false;
};

}  // namespace kx::service_emulator
