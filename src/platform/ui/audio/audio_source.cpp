/*
 * Plays a clip on a mixer channel, or only keeps its timing when there is no sound to output. Play
 * claims a channel under this source's id, Update follows volume changes and lets go of a finished
 * channel, and Stop halts it. The id matters because SDL_mixer reuses channels.
 */
#include "platform/ui/audio/audio_source.h"

#include <limits>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/ui/audio/audio_device.h"

namespace kx::platform {
float AudioSource::EffectiveVolume() const {
  if (mute) return 0;
  const float group = outputAudioMixerGroup ? outputAudioMixerGroup->EffectiveVolume() : 1.0f;
  return std::clamp(volume, 0.0f, 1.0f) * group;
}

void AudioSource::ApplyVolume() {
  if (channel_ < 0) return;
  const float v = EffectiveVolume();
  if (v == appliedVolume_) return;
  appliedVolume_ = v;
  // Maps 0..1 to SDL_mixer's 0..128, so 0.5 becomes 64.
  Mix_Volume(channel_, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  if (id_ == 0) id_ = AudioDevice::NewOwnerId();
  Stop();
  if (!clip) return;
  playing_ = true;
  startTime_ = Time::realtimeSinceStartup();
  // Stays playing without a channel; isPlaying then goes by the clock.
  if (!clip->loaded() || !AudioDevice::available()) return;
  const int channel = Mix_PlayChannel(-1, clip->chunk(), loop ? -1 : 0);
  if (channel < 0) {
    // Every channel busy: this sound is dropped, as a phone drops the
    // lowest-priority voice.
    log::Warning("[AudioSource] Play - no free channel for " + clip->name() + ": " + Mix_GetError());
    playing_ = false;
    return;
  }
  channel_ = channel;
  AudioDevice::SetChannelOwner(channel_, id_);
  // No effective volume equals -1, so ApplyVolume must set the channel, which may still carry an
  // earlier sound's volume.
  appliedVolume_ = -1;
  ApplyVolume();
}

void AudioSource::Stop() {
  playing_ = false;
  if (channel_ >= 0) {
    // Another source may have taken the channel since, and its sound must not be cut.
    if (AudioDevice::ChannelOwner(channel_) == id_) {
      Mix_HaltChannel(channel_);
      AudioDevice::SetChannelOwner(channel_, 0);
    }
    channel_ = -1;
  }
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (channel_ >= 0) {
    return AudioDevice::ChannelOwner(channel_) == id_ && Mix_Playing(channel_) && Mix_GetChunk(channel_) == clip->chunk();
  }
  // Silent: the clip's time passes all the same.
  if (loop) return true;
  // A 2 second clip started at 10 reports playing until 12.
  return Time::realtimeSinceStartup() - startTime_ < clip->length();
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

double AudioSource::IdleSeconds() const {
  // An audible channel needs Update each frame; without one there is nothing to follow.
  return keepsBaseLateUpdate() && channel_ < 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

void AudioSource::Update() {
  if (channel_ >= 0) {
    if (!isPlaying()) {
      playing_ = false;
      // Releases the slot only if it is still this source's own.
      if (AudioDevice::ChannelOwner(channel_) == id_) AudioDevice::SetChannelOwner(channel_, 0);
      channel_ = -1;
      return;
    }
    ApplyVolume();
  }
}

}  // namespace kx::platform
