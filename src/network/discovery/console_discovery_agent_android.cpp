/*
 * Polls the plug-in from Update until its search is over, then turns the results into console
 * entries, raises them and completes the round. The _isCompleted flag, cleared by Discover, lets a
 * round complete once.
 */
#include "network/discovery/console_discovery_agent_android.h"

#include <limits>

#include "network/console/protocol_validator.h"
#include "network/console/title_database.h"
#include "platform/log/log.h"

namespace kx {

ConsoleDiscoveryAgentAndroid::ConsoleDiscoveryAgentAndroid(std::unique_ptr<IDiscoveryAgentPlugin> plugin,
                                                           void* activity)
    : plugin_(std::move(plugin)) {
  if (plugin_) plugin_->setContext(activity);
}

void ConsoleDiscoveryAgentAndroid::Discover() {
  _consoles.clear();
  _isCompleted = false;
  if (plugin_) plugin_->discover(TitleDatabase::GetPlatformTitleIDs(ConsoleType::PS4));
}

void ConsoleDiscoveryAgentAndroid::Cancel() { log::Error("ConsoleDiscoveryAgentSony: cancel not implemented"); }

void ConsoleDiscoveryAgentAndroid::Update() {
  if (!plugin_) {
    // Without a plug-in object (none could be made, or it was released)
    // nothing can be found; completing keeps the round from waiting forever.
    if (!_isCompleted) {
      _isCompleted = true;
      RaiseOnCompletedEvent();
    }
    return;
  }
  plugin_->update();
  if (_isCompleted || !plugin_->isCompleted()) return;
  const int count = plugin_->getDiscoveredConsoleCount();
  for (int index = 0; index < count; ++index) {
    // A result the plug-in does not deliver is skipped; the others are still reported.
    std::optional<DiscoveredConsoleObject> object = plugin_->getDiscoveredConsole(index);
    if (!object) continue;
    ConsoleServer console;
    console.Protocol = ProtocolValidator::WS_PROTOCOL_FULL;
    console.PairingUrl = "http://" + object->ip + ":" + std::to_string(ConsoleServer::kDefaultPairingPort);
    console.DisplayName = object->name;
    console.TitleId = object->titleId;
    console.Platform = ConsoleType::PS4;
    _consoles.push_back(std::move(console));
  }
  // Raised before the completion, because the manager goes on to the pairing codes at the last
  // agent's completion; it goes out even with an empty list.
  RaiseOnConsoleDiscoveredEvent(OnConsoleDiscoveredArgs{_consoles});
  // Set before the event, so that a handler which calls Discover again does not have its new round
  // marked as finished.
  _isCompleted = true;
  RaiseOnCompletedEvent();
}

double ConsoleDiscoveryAgentAndroid::IdleSeconds() const {
  return _isCompleted ? std::numeric_limits<double>::infinity() : 0.0;
}

void ConsoleDiscoveryAgentAndroid::Dispose() { plugin_.reset(); }

}  // namespace kx
