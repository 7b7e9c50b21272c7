/*
 * Turns one sound id's settings into a model held by the AudioManager. The clips must be in the
 * list before Start runs, because Start copies them into the model; a later SetClipFiles changes
 * only this container's list.
 */
#include "app/audio/audio_clip_container.h"

#include <algorithm>
#include <random>
#include <string>

#include "platform/engine/element.h"
#include "platform/log/log.h"

namespace kx {

void AudioClipContainer::SetClipFiles(const std::vector<std::string>& files) {
  audioClipList.clear();
  for (const std::string& file : files) {
    if (platform::AudioClipPtr clip = platform::AudioClip::Load(file)) audioClipList.push_back(std::move(clip));
  }
}

// Linear, not a decibel curve: 0 gives 1, -40 gives 0.5, -80 gives 0, and 20 would give 1.25 but
// is held at 1.
float AudioClipContainer::GainOf(int32_t volume) {
  return std::clamp((static_cast<float>(volume) + 80.0f) / 80.0f, 0.0f, 1.0f);
}

void AudioClipContainer::Start() {
  AudioManager* manager = AudioManager::Instance;
  if (!manager) {
    log::Error("[AudioClipContainer] No audio manager in the scene - sound " + std::to_string(soundID) +
               " is not registered");
    return;
  }
  // Leaving here keeps a duplicate id from adding an audio source that no model would use.
  if (manager->HasSource(soundID)) return;

  AudioManager::AudioModel model;
  if (!audioClipList.empty()) {
    platform::AudioSource* source = element()->AddComponent<platform::AudioSource>();
    source->volume = GainOf(volume);
    if (isRandom) {
      std::uniform_int_distribution<size_t> pick(0, audioClipList.size() - 1);
      source->clip = audioClipList[pick(manager->random())];
    } else {
      source->clip = audioClipList.front();
    }
    auto groups = manager->KxAudioMixer->FindMatchingGroups(AudioManager::BusName(audioBus));
    if (!groups.empty()) source->outputAudioMixerGroup = groups.front();
    source->pitch = 1;
    source->priority = 128;
    source->playOnAwake = false;
    _source = source;
    model._source = source;
  }
  // Registered even without clips or a source, so the id can still vibrate when played.
  model._clips = audioClipList;
  model._vibrate = vibrate;
  model._playMode = playMode;
  _registered = manager->AddSource(soundID, std::move(model));
}

}  // namespace kx
