// The process-wide events through which console-driven controls hand their
// JSON commands to the screen manager, which sends them to the game: the
// command buttons' press and the pause slider's slide. The controls raise
// them; the screen manager listens from start-up to teardown.
#pragma once

#include "json/json.h"
#include "platform/engine/event.h"

namespace kx::CommandEvents {

// A command button was pressed (carries its command).
Event<const LightJSON::JSONPtr&>& OnPress();
// The pause slider reached its end (carries its command).
Event<const LightJSON::JSONPtr&>& OnSlide();

}  // namespace kx::CommandEvents
