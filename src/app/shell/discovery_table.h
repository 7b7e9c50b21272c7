// The consoles of a discovery round as a short table for a person at a
// terminal (name, platform, game, address), for runs without --events.
#pragma once

#include <string>
#include <vector>

#include "network/console/console_server.h"

namespace kx::shell {

// One header line and one line per console, each ending in '\n'; a line
// saying so when there is none.
std::string FormatDiscoveryTable(const std::vector<ConsoleServer>& consoles);

}  // namespace kx::shell
