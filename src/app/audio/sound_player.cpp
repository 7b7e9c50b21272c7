/*
 * Forwards a component's configured id to AudioManager; an unset id is logged but still forwarded.
 */
#include "app/audio/sound_player.h"

#include "platform/log/log.h"

namespace kx {

void SoundPlayer::Play() {
  if (SoundId == static_cast<int32_t>(AudioManager::SoundIds::NoSound)) log::Error("Sound player not setup properly");
  AudioManager::PlaySound(SoundId);
}

}  // namespace kx
