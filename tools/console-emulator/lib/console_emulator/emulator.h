// The console emulator: a WebSocket server (or punch dialer) for up to six
// phones, a discovery responder and a control port, all run by one network
// thread, with a recorder of what each phone did. Tests run it in-process;
// main.cpp wraps it in a command line.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <map>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console_emulator/config.h"
#include "console_emulator/control_server.h"
#include "console_emulator/discovery_responder.h"
#include "console_emulator/recorder.h"
#include "console_emulator/scenario.h"
#include "console_emulator/session.h"
#include "console_emulator/tls_identity.h"

namespace kx::console_emulator {

class ConsoleEmulator final : private SessionHost {
 public:
  // `config.identity` is used as given; merge the scenario's "console" block
  // into it first (ApplyConsoleBlock).
  ConsoleEmulator(EmulatorConfig config, Scenario scenario);
  ~ConsoleEmulator() override;
  ConsoleEmulator(const ConsoleEmulator&) = delete;
  ConsoleEmulator& operator=(const ConsoleEmulator&) = delete;

  // Binds every socket, makes the certificate, starts the network thread.
  // False with `error` set when something cannot be set up.
  bool Start(std::string* error);

  // Ends the run: no new phones, open sessions closed with 1001, then the
  // thread stops. Safe from any thread, any number of times.
  void RequestEnd(std::string reason) override;
  // True once the run has ended (false on timeout).
  bool WaitFinished(std::chrono::milliseconds timeout);
  bool Finished() const;
  // RequestEnd, then waits for the thread.
  void Stop();

  // Valid after Start.
  uint16_t Port() const { return port_; }
  uint16_t DiscoveryPort() const;
  uint16_t ControlPort() const;
  const std::string& CertificatePem() const { return tlsIdentity_.certificatePem; }
  std::string WebSocketUrl() const;
  std::string AnnouncedPairingUrl() const;
  // The lines main prints once started ("listen ...", "discovery ...").
  std::vector<std::string> ReadyLines() const;
  // True when a punch dial failed with nothing else to serve.
  bool PunchFailed() const;

  RunSummary Summary() const;
  Recorder& recorder() { return recorder_; }
  const EmulatorConfig& config() const { return config_; }

 private:
  // SessionHost, on the network thread.
  const EmulatorConfig& Config() const override { return config_; }
  const Scenario& ScenarioToPlay() const override { return scenario_; }
  Recorder& Record() override { return recorder_; }
  std::optional<int> TakeSlot() override;
  void ReleaseSlot(int phoneId) override;
  void OnStepsFinished(int phone) override;

  void BeginEnd(std::string reason);
  void StartSession(boost::asio::ip::tcp::socket socket, std::string origin);
  boost::asio::awaitable<void> AcceptLoop();
  boost::asio::awaitable<std::string> Punch(HostPort target);
  boost::asio::awaitable<void> FinishWhenQuiet();
  void MarkFinished();

  EmulatorConfig config_;
  Scenario scenario_;
  Recorder recorder_;
  TlsIdentity tlsIdentity_;
  uint16_t port_ = 0;
  bool started_ = false;

  // Built by Start; the io_context goes last (see the destructor).
  std::unique_ptr<boost::asio::io_context> io_;
  std::unique_ptr<boost::asio::ssl::context> ssl_;
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  std::unique_ptr<DiscoveryResponder> discovery_;
  std::unique_ptr<ControlServer> control_;
  std::unique_ptr<boost::asio::steady_timer> forTimer_;
  std::thread thread_;

  // Network thread only.
  std::map<uint64_t, std::weak_ptr<Session>> sessions_;
  uint64_t nextSessionId_ = 0;
  std::vector<bool> slotTaken_;
  int finishedPhones_ = 0;
  bool ending_ = false;

  mutable std::mutex finishMutex_;
  std::condition_variable finishCv_;
  bool finished_ = false;
  bool punchFailed_ = false;  // under finishMutex_
};

}  // namespace kx::console_emulator
