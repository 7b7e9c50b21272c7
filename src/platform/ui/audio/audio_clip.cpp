/*
 * Loads sound files into clips and tracks the live ones. With an open device, Load decodes through
 * SDL_mixer and derives the length from the decoded bytes; otherwise it only measures the file.
 * Successful clips enter the LiveClips list, which ReleaseAllSamples walks to free their samples
 * when the device closes. The destructor takes a clip off that list again.
 */
#include "platform/ui/audio/audio_clip.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/log/log.h"
#include "platform/ui/templates/assets_folder.h"
#include "platform/ui/audio/audio_device.h"

namespace kx::platform {
namespace {

// Non-owning pointers: they stay valid because the destructor removes its own entry.
std::vector<AudioClip*>& LiveClips() {
  static std::vector<AudioClip*> clips;
  return clips;
}

// Seconds, or -1 when the file cannot be read as WAV and 0 when its format is unusable. 176400
// bytes of 16-bit stereo at 44100 Hz give 176400 / (44100 * 2 * 2) = 1.
double WavLength(const std::string& path) {
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) return -1;
  SDL_FreeWAV(buffer);
  const int bytes = SDL_AUDIO_BITSIZE(spec.format) / 8;
  if (spec.freq <= 0 || spec.channels == 0 || bytes <= 0) return 0;
  return static_cast<double>(length) / (static_cast<double>(spec.freq) * spec.channels * bytes);
}

}  // namespace

AudioClipPtr AudioClip::Load(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path file(path);
  if (file.is_relative()) file = fs::path(ui::AssetsFolder()) / file;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    log::Error("[AudioClip] Load - no sound file " + file.string());
    return nullptr;
  }
  AudioClipPtr clip(new AudioClip());
  clip->path_ = file.string();
  clip->name_ = file.stem().string();
  if (AudioDevice::EnsureOpen()) {
    clip->chunk_ = Mix_LoadWAV(clip->path_.c_str());
    if (!clip->chunk_) {
      log::Error("[AudioClip] Load - " + clip->path_ + " is not a sound: " + Mix_GetError());
      return nullptr;
    }
    const int bytesPerFrame = AudioDevice::outputChannels() * 2;  // 16-bit output
    if (AudioDevice::frequency() > 0 && bytesPerFrame > 0) {
      clip->length_ = static_cast<double>(clip->chunk_->alen) / (static_cast<double>(AudioDevice::frequency()) * bytesPerFrame);
    }
  } else {
    const double length = WavLength(clip->path_);
    // Only a bad ".wav" is rejected here; other formats cannot be measured this way and get length
    // 0.
    if (length < 0 && file.extension() == ".wav") {
      log::Error("[AudioClip] Load - " + clip->path_ + " is not a sound: " + SDL_GetError());
      return nullptr;
    }
    clip->length_ = std::max(0.0, length);
  }
  LiveClips().push_back(clip.get());
  return clip;
}

AudioClip::~AudioClip() {
  auto& clips = LiveClips();
  clips.erase(std::remove(clips.begin(), clips.end(), this), clips.end());
  // Null after ReleaseAllSamples, which keeps the samples from being freed twice.
  if (chunk_) {
    // A channel may still be mixing it: stop those first.
    for (int c = 0; c < AudioDevice::mixingChannels(); ++c) {
      if (Mix_GetChunk(c) == chunk_ && Mix_Playing(c)) Mix_HaltChannel(c);
    }
    Mix_FreeChunk(chunk_);
  }
}

// The clips themselves live on, unloaded. Channels must be halted beforehand, as
// AudioDevice::Close does.
void AudioClip::ReleaseAllSamples() {
  for (AudioClip* clip : LiveClips()) {
    if (clip->chunk_) Mix_FreeChunk(clip->chunk_);
    clip->chunk_ = nullptr;
  }
}

}  // namespace kx::platform
