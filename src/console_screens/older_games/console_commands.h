// Where the older games' screens send their commands: the screen manager's
// send (which honours its command sink) when there is one, else the console
// session. Commands of no value are dropped with a log line, never sent.
//
// Frame thread only.
#pragma once

#include <functional>

#include "json/json.h"

namespace kx::OlderGameCommands {

void Send(const LightJSON::JSONPtr& command);

// Replaces the destination (tests, benchmarks); an empty function restores
// the default.
void SetSink(std::function<void(const LightJSON::JSONPtr&)> sink);

}  // namespace kx::OlderGameCommands
