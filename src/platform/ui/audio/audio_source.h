// AudioSource: a component that plays one clip at a time through a mixer
// group. Play() starts the clip from the beginning (cutting the sound it
// was playing); isPlaying() is true until the clip has run out (never, when
// looping, until Stop()). The loudness is volume times the group's
// effective volume, followed every frame, so a group muted mid-sound falls
// silent at once.
//
// Without an audio device nothing is heard but the play state and timing
// behave the same (the clip's length passes in the engine's real time).
//
// Threading: frame thread only.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/ui/audio/audio_clip.h"
#include "platform/ui/audio/audio_mixer.h"

namespace kx::platform {

class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  AudioMixerGroupPtr outputAudioMixerGroup;
  float volume = 1;  // 0..1
  bool loop = false;
  bool mute = false;
  // Kept for the scene's settings; the mixer has one pitch and no
  // priorities (channels are handed out in order).
  float pitch = 1;
  int priority = 128;
  // Start playing when enabled.
  bool playOnAwake = false;

  void Play();
  void Stop();
  bool isPlaying() const;
  // The loudness it plays at now (0..1).
  float EffectiveVolume() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 public:
  // Only a sound on a channel needs frames (its volume, its end).
  double IdleSeconds() const override;

 protected:

 private:
  void ApplyVolume();

  uint64_t id_ = 0;
  int channel_ = -1;
  bool playing_ = false;  // silent mode's state (and the last Play)
  double startTime_ = 0;
  float appliedVolume_ = -1;
};

}  // namespace kx::platform
