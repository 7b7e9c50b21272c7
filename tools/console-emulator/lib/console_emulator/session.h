// One phone's connection to the console: the HTTP upgrade (path and
// subprotocol checks), the player slot, the scenario's steps, and the reader
// that records everything the phone sends. Everything runs on the
// emulator's single network thread.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <optional>
#include <string>

#include "console_emulator/config.h"
#include "console_emulator/recorder.h"
#include "console_emulator/scenario.h"

namespace kx::console_emulator {

// What a session needs from the emulator that runs it. Called on the
// network thread only.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual const EmulatorConfig& Config() const = 0;
  virtual const Scenario& ScenarioToPlay() const = 0;
  virtual Recorder& Record() = 0;
  // The lowest free player slot, as its phoneID; none when all are taken.
  virtual std::optional<int> TakeSlot() = 0;
  virtual void ReleaseSlot(int phoneId) = 0;
  // A phone's steps are over (done, or cut short by its close).
  virtual void OnStepsFinished(int phone) = 0;
  virtual void RequestEnd(std::string reason) = 0;
};

class Session {
 public:
  virtual ~Session() = default;
  // Runs the session to its end; `onEnded` is called on the network thread.
  virtual void Start(std::function<void()> onEnded) = 0;
  // The run is ending: let reads through, stop the steps and close with 1001.
  virtual void Shutdown() = 0;
};

// `tls` is null for plain ws. `origin` names how the connection came ("listen"
// or "punch") in the log.
std::shared_ptr<Session> MakeSession(SessionHost& host, boost::asio::ip::tcp::socket socket,
                                     boost::asio::ssl::context* tls, std::string origin);

}  // namespace kx::console_emulator
