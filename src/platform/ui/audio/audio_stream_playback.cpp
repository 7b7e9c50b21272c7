#include "platform/ui/audio/audio_stream_playback.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/ui/audio/audio_device.h"

namespace kx::platform {
namespace {

// The piece the channel loops; its samples never reach the speaker.
alignas(16) uint8_t g_silence[4096] = {};

AudioMixerGroupPtr& DefaultGroupSlot() {
  static AudioMixerGroupPtr group;
  return group;
}

// Runs on the mixing thread, under the device's lock.
void ReplaceWithStream(int, void* buffer, int length, void* stream) {
  auto* source = static_cast<AudioStream*>(stream);
  const size_t frames = static_cast<size_t>(length) / (sizeof(int16_t) * static_cast<size_t>(source->channels()));
  source->Pull(static_cast<int16_t*>(buffer), frames);
}

}  // namespace

const AudioMixerGroupPtr& AudioStreamPlayback::DefaultGroup() { return DefaultGroupSlot(); }
void AudioStreamPlayback::SetDefaultGroup(AudioMixerGroupPtr group) { DefaultGroupSlot() = std::move(group); }

AudioStreamPlayback::AudioStreamPlayback(std::shared_ptr<AudioStream> stream, AudioMixerGroupPtr group)
    : stream_(std::move(stream)), group_(std::move(group)) {
  if (!stream_ || !AudioDevice::available()) return;
  if (stream_->frequency() != AudioDevice::frequency() || stream_->channels() != AudioDevice::outputChannels()) {
    log::Warning("[AudioStreamPlayback] - the stream's format is not the device's: not played");
    return;
  }
  silence_ = Mix_QuickLoad_RAW(g_silence, sizeof g_silence);
  if (!silence_) return;
  const int channel = Mix_PlayChannel(-1, silence_, -1);
  if (channel < 0) {
    log::Warning(std::string("[AudioStreamPlayback] - no free channel: ") + Mix_GetError());
    return;
  }
  // The channel starts silent; the stream is attached under the device's
  // lock, and its first frames replace the silence at the next pass.
  if (Mix_RegisterEffect(channel, &ReplaceWithStream, nullptr, stream_.get()) == 0) {
    log::Warning(std::string("[AudioStreamPlayback] - cannot attach the stream: ") + Mix_GetError());
    Mix_HaltChannel(channel);
    return;
  }
  channel_ = channel;
  owner_ = AudioDevice::NewOwnerId();
  AudioDevice::SetChannelOwner(channel_, owner_);
  Update();
}

AudioStreamPlayback::~AudioStreamPlayback() {
  // Halting removes the channel's effect under the device's lock: no mixing
  // pass reads the stream after this.
  if (channel_ >= 0 && AudioDevice::available() && AudioDevice::ChannelOwner(channel_) == owner_) {
    Mix_HaltChannel(channel_);
    AudioDevice::SetChannelOwner(channel_, 0);
  }
  if (silence_) Mix_FreeChunk(silence_);
}

float AudioStreamPlayback::EffectiveVolume() const {
  const float group = group_ ? group_->EffectiveVolume() : 1.0f;
  return std::clamp(volume, 0.0f, 1.0f) * group;
}

void AudioStreamPlayback::Update() {
  if (channel_ < 0) return;
  const int level = static_cast<int>(std::lround(EffectiveVolume() * MIX_MAX_VOLUME));
  if (level == appliedVolume_) return;
  appliedVolume_ = level;
  Mix_Volume(channel_, level);
}

}  // namespace kx::platform
