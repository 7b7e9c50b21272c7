// The one place where screens and popups reach the audio manager, so that
// what the interface asked to play can also be watched (tests, debug).
#pragma once

#include <cstdint>

#include "app/audio/audio_manager.h"
#include "platform/engine/event.h"

namespace kx::UiSounds {

using SoundIds = AudioManager::SoundIds;

// Plays `soundId` (nothing for NoSound; nothing audible without a manager)
// and raises OnPlayed with it.
void Play(int32_t soundId);
inline void Play(SoundIds soundId) { Play(static_cast<int32_t>(soundId)); }

// Every id handed to Play, NoSound excepted (frame thread).
Event<int32_t>& OnPlayed();

}  // namespace kx::UiSounds
