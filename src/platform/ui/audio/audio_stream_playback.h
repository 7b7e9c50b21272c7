// AudioStreamPlayback: plays an AudioStream on one of the sound device's
// mixing channels, through a mixer group like any AudioSource, so the
// group's volume and mute (the app's sound switch) apply to it. The channel
// loops a silent piece whose samples are replaced, as they are mixed, by
// the stream's next frames.
//
// Without a sound device nothing is played: audible() is false and the
// owner consumes the stream itself at the pace of its clock.
//
//   auto stream = std::make_shared<AudioStream>(AudioDevice::frequency(), AudioDevice::outputChannels());
//   AudioStreamPlayback playback(stream, AudioStreamPlayback::DefaultGroup());
//   playback.Update();  // every frame: follows the group's volume
//
// Threading: frame thread; the mixing thread touches only the stream.
// Destroying the playback halts its channel under the device's lock, so
// the stream is no longer read once the destructor returns.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/audio/audio_mixer.h"
#include "platform/ui/audio/audio_stream.h"

struct Mix_Chunk;

namespace kx::platform {

class AudioStreamPlayback {
 public:
  // The group streams play through when their owner names none; the app
  // sets its VIDEO bus here.
  static const AudioMixerGroupPtr& DefaultGroup();
  static void SetDefaultGroup(AudioMixerGroupPtr group);

  // Starts at once when the device is open and the stream has its format.
  AudioStreamPlayback(std::shared_ptr<AudioStream> stream, AudioMixerGroupPtr group);
  ~AudioStreamPlayback();
  AudioStreamPlayback(const AudioStreamPlayback&) = delete;
  AudioStreamPlayback& operator=(const AudioStreamPlayback&) = delete;

  bool audible() const { return channel_ >= 0; }
  float volume = 1;  // 0..1, times the group's
  // The loudness it plays at now (0..1).
  float EffectiveVolume() const;
  void Update();

 private:
  std::shared_ptr<AudioStream> stream_;
  AudioMixerGroupPtr group_;
  Mix_Chunk* silence_ = nullptr;
  int channel_ = -1;
  uint64_t owner_ = 0;
  int appliedVolume_ = -1;
};

}  // namespace kx::platform
