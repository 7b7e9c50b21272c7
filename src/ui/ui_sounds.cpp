/*
 * Drops NoSound, then tells the listeners before it asks the audio manager to play.
 */
#include "ui/ui_sounds.h"

namespace kx::UiSounds {

void Play(int32_t soundId) {
  if (soundId == static_cast<int32_t>(SoundIds::NoSound)) return;
  OnPlayed().Raise(soundId);
  AudioManager::PlaySound(soundId);
}

Event<int32_t>& OnPlayed() {
  static Event<int32_t> event;
  return event;
}

}  // namespace kx::UiSounds
