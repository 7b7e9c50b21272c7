/*
 * Hands each command to the first destination present, in the order replacement sink, screen
 * manager, network session, and to no other.
 */
#include "console_screens/older_games/console_commands.h"

#include "network/session/console_network_manager.h"
#include "platform/log/log.h"
#include "ui/ui_manager.h"

namespace kx::OlderGameCommands {
namespace {

// Created on first use, so SetSink also works while other static objects are being initialized.
std::function<void(const LightJSON::JSONPtr&)>& Sink() {
  static std::function<void(const LightJSON::JSONPtr&)> sink;
  return sink;
}

}  // namespace

void Send(const LightJSON::JSONPtr& command) {
  // Checked before the destinations, so a replacement sink does not see null commands either.
  if (!command) {
    log::Info("UiBuilder : an older game's control has no command; nothing sent");
    return;
  }
  if (Sink()) {
    Sink()(command);
  } else if (UiManager::Instance) {
    UiManager::Instance->SendCommand(command);
  } else if (ConsoleNetworkManager::Instance) {
    ConsoleNetworkManager::Instance->Send(command);
  } else {
    log::Info("UiBuilder : no console session; command dropped");
  }
}

void SetSink(std::function<void(const LightJSON::JSONPtr&)> sink) { Sink() = std::move(sink); }

}  // namespace kx::OlderGameCommands
