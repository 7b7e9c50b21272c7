// SoundPlayer: plays one sound id on request (a button's sound, bound in a
// layout).
#pragma once

#include <cstdint>

#include "app/audio/audio_manager.h"
#include "platform/engine/component.h"

namespace kx {

class SoundPlayer : public Component {
 public:
  int32_t SoundId = static_cast<int32_t>(AudioManager::SoundIds::NoSound);

  void Play();
};

}  // namespace kx
