// The sound components as layouts name them: "AudioManager",
// "AudioClipContainer" (its clips as "audioClipList": file paths below the
// assets folder) and "SoundPlayer". Register once at start-up, before
// templates load.
#pragma once

#include "platform/ui/templates/component_registry.h"

namespace kx {

void RegisterAudioComponents(ui::ComponentRegistry& registry);

}  // namespace kx
