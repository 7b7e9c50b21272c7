// AudioClipContainer: the scene's declaration of one sound id: its clips,
// how they are picked, its loudness, its bus and whether it vibrates. When
// it starts it makes the audio source the clips play on (none without
// clips) and registers the id with the AudioManager; the first container of
// an id wins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/audio/audio_manager.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/audio/audio_clip.h"
#include "platform/ui/audio/audio_source.h"

namespace kx {

class AudioClipContainer : public Component {
 public:
  int32_t soundID = static_cast<int32_t>(AudioManager::SoundIds::NoSound);
  bool vibrate = true;
  bool isRandom = false;
  AudioManager::PlayMode playMode = AudioManager::PlayMode::First;
  // 0 full level, -80 silent.
  int32_t volume = 0;
  AudioManager::AudioBUSEnum audioBus = AudioManager::AudioBUSEnum::UI;
  std::vector<platform::AudioClipPtr> audioClipList;

  // Loads each file (a path below the assets folder); files that cannot be
  // read are left out, each with an error line.
  void SetClipFiles(const std::vector<std::string>& files);

  // The source made at start (null without clips, or before start).
  platform::AudioSource* audioSource() const { return _source.Get(); }
  // Whether this container's model is the one registered for its id.
  bool registered() const { return _registered; }

  // The gain of a volume: (volume + 80) / 80, kept within 0..1.
  static float GainOf(int32_t volume);

 protected:
  void Start() override;

 private:
  WeakRef<platform::AudioSource> _source;
  bool _registered = false;
};

}  // namespace kx
