// Writes every event of the console session as one compact JSON object per
// line: "event" (the event's name) followed by its arguments under their
// parameter names, e.g.
//   {"event":"OnConsoleDisconnected","errorMessage":"You are disconnected","hadConnection":true}
// Messages travel as JSON values, the photo location as {"key","value"}.
// Discovery rounds add an "OnDiscoveryCompleted" line with the consoles;
// the app's own watchers (screens, sounds, commands, the script) print
// through Print.
//
// Every line is also raised as OnPrinted, printed or not, so that a script
// can wait for it: a printer made with print = false writes nothing.
//
// Frame thread only (the session raises its events there).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "network/console/console_server.h"
#include "online/http/http_request_state.h"
#include "platform/engine/event.h"

namespace kx {
class ConnectionManager;
class ConsoleNetworkManager;
}

namespace kx::shell {

class SessionEventPrinter {
 public:
  using Sink = std::function<void(const std::string& line)>;

  // `sink` receives each line without its newline; null: stdout, flushed.
  explicit SessionEventPrinter(Sink sink = nullptr, bool print = true);

  // Follows every event of `session` while this printer lives.
  void Follow(ConsoleNetworkManager& session);
  // Follows the requests made of the phone's system (Wi-Fi settings,
  // external addresses, quit): {"event":"OpenExternalAddress","address":...}.
  void FollowSystemRequests();
  // Follows the usage events: {"event":"Statistics","tag":...,"data":{...}}.
  void FollowStatistics();
  // Follows the connection manager's discoveries: "OnConsoleDiscoveryStarted",
  // "OnConsoleDiscoveryFailed" {"error"} and "OnConsoleDiscoveryFinished"
  // {"consoles"}.
  void FollowConnection(ConnectionManager& connection);
  void PrintDiscovery(const std::vector<ConsoleServer>& consoles,
                      const std::optional<HTTPReqStateStatusCode>& errorCodeTest);

  // Every field of a descriptor (absent ones as null).
  static LightJSON::JSONPtr DescribeConsole(const ConsoleServer& console);

  // One line: {"event": event, ...fields `fill` sets}.
  void Print(const std::string& event, const std::function<void(LightJSON::JSON&)>& fill = nullptr);

  // The event's name and its whole line, as an object.
  Event<const std::string&, const LightJSON::JSONPtr&> OnPrinted;

 private:
  Sink sink_;
  bool print_;
  SubscriptionBag subscriptions_;
};

}  // namespace kx::shell
