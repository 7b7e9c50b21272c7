// AudioManager: plays every interface sound by numeric id. The clips of an
// id, its play mode and whether it also vibrates the phone come from the
// sound containers of the scene (AudioClipContainer), which register here
// when they start. The console asks for sounds through the session's
// OnPhoneShouldPlaySound. The player's mute and vibration switches live in
// the stored preferences.
//
//   AudioManager::PlaySound(AudioManager::SoundIds::Validation);  // null-safe
//   if (AudioManager* audio = AudioManager::Instance) audio->SetMute(true);
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/audio/audio_clip.h"
#include "platform/ui/audio/audio_mixer.h"
#include "platform/ui/audio/audio_source.h"

namespace kx {

class AudioManager : public Component {
 public:
  enum class SoundIds : int32_t {
    NoSound = -1,
    Validation = 29,
    Back = 30,
    SmallValidation = 31,
    WooshIn = 32,
    WooshOut = 33,
    ValidationDance = 34,
    Favorite = 35,
    Notif = 36,
    NotifWarning = 37,
    CloseWindow = 41,
    ConfigPanelOpen = 42,
    Shortcut = 43,
    Return = 47,
    // Pairing keypad: digit d plays PairingKey0 + d, backspace 80.
    PairingKey0 = 70,
    PairingKey1 = 71,
    PairingKey2 = 72,
    PairingKey3 = 73,
    PairingKey4 = 74,
    PairingKey5 = 75,
    PairingKey6 = 76,
    PairingKey7 = 77,
    PairingKey8 = 78,
    PairingKey9 = 79,
    PairingKeyBackspace = 80,
    // The settings switches.
    ToggleOff = 81,
    ToggleOn = 82,
  };

  enum class PlayMode : int32_t { First = 0, Random = 1, Shuffle = 2, Sequence = 3 };

  // Each names a group of KxAudioMixer.
  enum class AudioBUSEnum : int32_t { UI = 0, MUSIC = 1, VOICE = 2, VIDEO = 3 };

  // What the manager keeps per sound id.
  struct AudioModel {
    WeakRef<platform::AudioSource> _source;  // null when the container had no clips
    std::vector<platform::AudioClipPtr> _clips;
    std::vector<platform::AudioClipPtr> _clipsShuffle;  // not yet played this shuffle cycle
    PlayMode _playMode = PlayMode::First;
    bool _vibrate = true;
    int32_t _clipIndex = 0;  // next clip in sequence mode
  };

  // The current manager: set when one is created, cleared when it goes.
  static inline AudioManager* Instance = nullptr;

  AudioManager();
  ~AudioManager() override;

  // Plays `soundId` through Instance; nothing without a manager.
  static void PlaySound(int32_t soundId);
  static void PlaySound(SoundIds soundId) { PlaySound(static_cast<int32_t>(soundId)); }
  // The keypad sound of a digit 0..9 (anything else: NoSound).
  static SoundIds PairingKey(int digit);
  // "UI", "MUSIC", "VOICE", "VIDEO".
  static std::string_view BusName(AudioBUSEnum bus);

  // Plays the id (vibrating when so configured). Unknown ids play nothing.
  void Play(int32_t soundId);
  void Play(SoundIds soundId) { Play(static_cast<int32_t>(soundId)); }

  // Read: the stored "MuteSound" when present, else the in-memory value.
  // Write: the in-memory value and the stored preference. The mixer's
  // Master group follows it (a video's sound goes quiet at once).
  bool Mute() const;
  void SetMute(bool value);
  // The same with "Vibration".
  bool Vibrate() const;
  void SetVibrate(bool value);

  // Registers `model` under `soundId`; false (and nothing changes) when the
  // id already has one.
  bool AddSource(int32_t soundId, AudioModel model);
  bool HasSource(int32_t soundId) const { return audioSources.count(soundId) != 0; }
  const AudioModel* FindSource(int32_t soundId) const;

  // The clip picked by the last Play that reached a clip (tests, debug).
  const platform::AudioClipPtr& lastPlayedClip() const { return _lastPlayedClip; }
  // Makes Random and Shuffle picks repeatable.
  void SeedRandom(uint32_t seed) { _random.seed(seed); }
  std::mt19937& random() { return _random; }

  std::map<int32_t, AudioModel> audioSources;
  // The mixer the containers' buses are found in; made with the groups UI,
  // MUSIC, VOICE and VIDEO under Master.
  std::shared_ptr<platform::AudioMixer> KxAudioMixer;
  // Length of the phone's short vibration.
  int vibrationMilliseconds = 50;
  // Raised by Play for every id that has a source, muted or not: what the
  // player would have heard (or not, when `muted`).
  Event<int32_t, bool> OnPlayed;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void ApplyMute();
  void PlayClip(AudioModel& model, const platform::AudioClipPtr& clip);

  bool _mute = false;
  bool _vibrate = true;
  bool _started = false;
  Subscription _soundRequests;
  platform::AudioClipPtr _lastPlayedClip;
  std::mt19937 _random{std::random_device{}()};
};

}  // namespace kx
