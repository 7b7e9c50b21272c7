/*
 * Plays sounds by id from the models that AddSource stores. The static PlaySound and the console
 * session's event both lead to Play, which announces the sound, vibrates, stops there when muted,
 * and otherwise picks a clip by play mode for PlayClip to put on the model's source. Mute and
 * vibration are kept both in members, which Play reads, and in the stored preferences, which Start
 * loads.
 */
#include "app/audio/audio_manager.h"

#include <utility>

#include "app/core/player_prefs_bool.h"
#include "app/core/pref_keys.h"
#include "network/session/console_network_manager.h"
#include "platform/haptics/vibration.h"
#include "platform/log/log.h"
#include "platform/ui/audio/audio_stream_playback.h"

namespace kx {

AudioManager::AudioManager() : KxAudioMixer(std::make_shared<platform::AudioMixer>("KxAudioMixer")) {
  if (Instance) log::Error("[AudioManager] Singleton created twice - the newest one replaces the first");
  Instance = this;
  // The groups must exist before the VIDEO lookup below, which takes front() of the result without
  // testing for an empty one.
  for (AudioBUSEnum bus : {AudioBUSEnum::UI, AudioBUSEnum::MUSIC, AudioBUSEnum::VOICE, AudioBUSEnum::VIDEO}) {
    KxAudioMixer->AddGroup(std::string(BusName(bus)));
  }
  // Videos play their sound on the VIDEO bus.
  platform::AudioStreamPlayback::SetDefaultGroup(KxAudioMixer->FindMatchingGroups(BusName(AudioBUSEnum::VIDEO)).front());
}

AudioManager::~AudioManager() {
  // A manager that a newer one has replaced must leave the instance and the default video group
  // alone, as they now belong to the newer one.
  if (Instance == this) {
    Instance = nullptr;
    platform::AudioStreamPlayback::SetDefaultGroup(nullptr);
  }
}

void AudioManager::PlaySound(int32_t soundId) {
  if (Instance) Instance->Play(soundId);
}

// Relies on the ten key ids being consecutive: digit 7 gives PairingKey0 + 7.
AudioManager::SoundIds AudioManager::PairingKey(int digit) {
  if (digit < 0 || digit > 9) return SoundIds::NoSound;
  return static_cast<SoundIds>(static_cast<int32_t>(SoundIds::PairingKey0) + digit);
}

std::string_view AudioManager::BusName(AudioBUSEnum bus) {
  switch (bus) {
    case AudioBUSEnum::UI: return "UI";
    case AudioBUSEnum::MUSIC: return "MUSIC";
    case AudioBUSEnum::VOICE: return "VOICE";
    case AudioBUSEnum::VIDEO: return "VIDEO";
  }
  return "UI";
}

void AudioManager::Start() {
  _started = true;
  Subscribe();
  _mute = Mute();
  _vibrate = Vibrate();
  ApplyMute();
}

// Sounds that play on (a video's) fall silent with the switch, not only the
// ones started after it.
void AudioManager::ApplyMute() { KxAudioMixer->master()->mute = _mute; }

void AudioManager::OnEnable() {
  // Re-enabled after a disable: listen to the console again.
  if (_started) Subscribe();
}

void AudioManager::OnDisable() { _soundRequests.Reset(); }

void AudioManager::Subscribe() {
  ConsoleNetworkManager* session = ConsoleNetworkManager::Instance;
  // The active check stops a second subscription, which would play each requested sound twice.
  if (!session || _soundRequests.active()) return;
  // The handler holds a weak reference, so a request arriving after the manager is gone does
  // nothing.
  WeakRef<AudioManager> self(this);
  _soundRequests = session->OnPhoneShouldPlaySound.Subscribe([self](int32_t soundIndex) {
    if (AudioManager* manager = self.Get()) manager->Play(soundIndex);
  });
}

bool AudioManager::Mute() const { return PlayerPrefsBool::GetBool(PrefKeys::MuteSound, _mute); }

void AudioManager::SetMute(bool value) {
  _mute = value;
  PlayerPrefsBool::SetBool(PrefKeys::MuteSound, value);
  ApplyMute();
}

bool AudioManager::Vibrate() const { return PlayerPrefsBool::GetBool(PrefKeys::Vibration, _vibrate); }

void AudioManager::SetVibrate(bool value) {
  _vibrate = value;
  PlayerPrefsBool::SetBool(PrefKeys::Vibration, value);
}

bool AudioManager::AddSource(int32_t soundId, AudioModel model) {
  // emplace leaves an existing entry untouched and reports false, so the first model of an id
  // stays.
  return audioSources.emplace(soundId, std::move(model)).second;
}

const AudioManager::AudioModel* AudioManager::FindSource(int32_t soundId) const {
  auto found = audioSources.find(soundId);
  return found == audioSources.end() ? nullptr : &found->second;
}

void AudioManager::Play(int32_t soundId) {
  auto found = audioSources.find(soundId);
  if (found == audioSources.end()) return;
  AudioModel& model = found->second;
  // Raised before the mute check, so listeners hear of muted sounds too and get the mute state
  // along with the id.
  if (OnPlayed.handlerCount() != 0) OnPlayed.Raise(soundId, _mute);

  // Vibration is its own switch: a muted phone still buzzes.
  if (model._vibrate && _vibrate) platform::Vibration::Vibrate(vibrationMilliseconds);
  if (_mute) return;

  const auto& clips = model._clips;
  if (clips.empty()) return;
  if (clips.size() == 1) {
    PlayClip(model, clips.front());
    return;
  }
  switch (model._playMode) {
    case PlayMode::First:
      PlayClip(model, clips.front());
      break;
    case PlayMode::Random: {
      std::uniform_int_distribution<size_t> pick(0, clips.size() - 1);
      PlayClip(model, clips[pick(_random)]);
      break;
    }
    case PlayMode::Shuffle: {
      // The bag refills only once empty, so three clips each play once before any repeats. The
      // last of one round may still be the first of the next.
      if (model._clipsShuffle.empty()) model._clipsShuffle = clips;
      std::uniform_int_distribution<size_t> pick(0, model._clipsShuffle.size() - 1);
      size_t index = pick(_random);
      platform::AudioClipPtr clip = model._clipsShuffle[index];
      model._clipsShuffle.erase(model._clipsShuffle.begin() + static_cast<std::ptrdiff_t>(index));
      PlayClip(model, clip);
      break;
    }
    case PlayMode::Sequence: {
      // Also covers a clip list that shrank below the index.
      if (model._clipIndex < 0 || static_cast<size_t>(model._clipIndex) >= clips.size()) model._clipIndex = 0;
      // The index moves on after playing and wraps at the next call: with three clips it runs 0,
      // 1, 2, then 3 is reset to 0.
      PlayClip(model, clips[static_cast<size_t>(model._clipIndex)]);
      ++model._clipIndex;
      break;
    }
    default:
      PlayClip(model, clips.front());
      break;
  }
}

void AudioManager::PlayClip(AudioModel& model, const platform::AudioClipPtr& clip) {
  // Recorded before the source is checked, so the last clip is known even when no source is left
  // to play it.
  _lastPlayedClip = clip;
  platform::AudioSource* source = model._source.Get();
  if (!source) return;
  source->clip = clip;
  source->Play();
}

}  // namespace kx
