/*
 * Turns the console session's connected and disconnected events into plain callbacks without
 * arguments and hands out the session's console, looking the session up again at every call.
 */
#include "network/discovery/console_network_manager_relay_session.h"

namespace kx {

Subscription ConsoleNetworkManagerRelaySession::SubscribeConsoleConnected(std::function<void()> handler) {
  ConsoleNetworkManager* session = session_.Get();
  // With no session the caller gets an empty subscription and the handler is dropped.
  if (!session) return {};
  return session->OnConsoleConnected.Subscribe(
      [handler = std::move(handler)](int32_t, const std::string&, int32_t, const std::string&, const std::string&) {
        handler();
      });
}

Subscription ConsoleNetworkManagerRelaySession::SubscribeConsoleDisconnected(std::function<void()> handler) {
  ConsoleNetworkManager* session = session_.Get();
  if (!session) return {};
  return session->OnConsoleDisconnected.Subscribe(
      [handler = std::move(handler)](const std::string&, bool) { handler(); });
}

std::optional<ConsoleServer> ConsoleNetworkManagerRelaySession::SessionConsole() const {
  ConsoleNetworkManager* session = session_.Get();
  // No session and a session without a console look the same to the caller.
  return session ? session->console() : std::nullopt;
}

}  // namespace kx
