// What the session does with each class of message the console sends. The
// handshake classes drive the session itself; every other class becomes one
// of its events (or copies the profile first).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace kx {

class ConsoleNetworkManager;

// Runs the action of `className` for `message` (an object). False, doing
// nothing, for a class the phone does not handle.
bool DispatchConsoleMessage(ConsoleNetworkManager& session, const std::string& className,
                            const LightJSON::JSONPtr& message);

// Every class with an action, in the table's order.
std::vector<std::string_view> HandledConsoleMessageClasses();

}  // namespace kx
