/*
 * Holds the process's single audio output and records which owner uses which mixing channel. Open
 * makes one attempt and remembers the result, so a failure leaves the app silent until Close
 * resets the state. EnsureOpen lets callers open on demand, while StaySilent uses up the attempt
 * without touching a device. Sources claim channels through SetChannelOwner and compare ids
 * through ChannelOwner.
 */
#include "platform/ui/audio/audio_device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <vector>

#include "platform/log/log.h"
#include "platform/ui/audio/alsa_quiet.h"
#include "platform/ui/audio/audio_clip.h"

namespace kx::platform {
namespace {

struct DeviceState {
  // tried without open is the silent mode; both false means no attempt yet.
  bool tried = false;
  bool open = false;
  int frequency = 0;
  int channels = 0;
  int mixing = 0;
  // Indexed by channel number; 0 marks a channel without an owner.
  std::vector<uint64_t> owners;
};

DeviceState& state() {
  static DeviceState s;
  return s;
}

}  // namespace

bool AudioDevice::Open(const AudioDeviceSettings& settings) {
  DeviceState& s = state();
  if (s.tried) return s.open;
  // Set before the attempt, so each failing return below is remembered too.
  s.tried = true;
  // The sound library prints its own complaints (a missing card, a missing
  // configuration) straight to stderr; the warning below says it once.
  SilenceAlsaErrorPrinter();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warning(std::string("[AudioDevice] Open - no audio (") + SDL_GetError() + "): sound off");
    return false;
  }
  // OGG support is optional: WAV needs no decoder library.
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(settings.frequency, AUDIO_S16SYS, settings.outputChannels, settings.chunkSize) != 0) {
    log::Warning(std::string("[AudioDevice] Open - no audio device (") + Mix_GetError() + "): sound off");
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Uint16 format = 0;
  // The device may differ from the request, and clip lengths are computed from these actual
  // values.
  Mix_QuerySpec(&s.frequency, &format, &s.channels);
  s.mixing = Mix_AllocateChannels(settings.mixingChannels > 0 ? settings.mixingChannels : 1);
  // Sized by the count SDL_mixer really allocated, so each channel has a slot.
  s.owners.assign(static_cast<size_t>(s.mixing), 0);
  s.open = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  log::Info("[AudioDevice] Open - " + std::string(driver ? driver : "?") + ", " + std::to_string(s.frequency) +
            " Hz, " + std::to_string(s.channels) + " channels");
  return true;
}

bool AudioDevice::EnsureOpen() { return state().tried ? state().open : Open(); }

void AudioDevice::StaySilent(const std::string& why) {
  DeviceState& s = state();
  if (s.tried) return;
  s.tried = true;
  log::Info("[AudioDevice] StaySilent - sound off: " + why);
}

void AudioDevice::Close() {
  DeviceState& s = state();
  if (s.open) {
    // -1 halts every channel. This comes first because the samples are freed next, and that in
    // turn happens while the mixer is still open.
    Mix_HaltChannel(-1);
    AudioClip::ReleaseAllSamples();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Clears tried, which allows a new Open, and empties the owners, so old channel numbers now read
  // as unowned.
  s = DeviceState{};
}

bool AudioDevice::available() { return state().open; }
int AudioDevice::frequency() { return state().frequency; }
int AudioDevice::outputChannels() { return state().channels; }
int AudioDevice::mixingChannels() { return state().mixing; }

uint64_t AudioDevice::NewOwnerId() {
  // Starts at 1 because 0 means no owner. Close does not reset it, so ids held by existing sources
  // stay unique.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

void AudioDevice::SetChannelOwner(int channel, uint64_t owner) {
  auto& owners = state().owners;
  if (channel >= 0 && static_cast<size_t>(channel) < owners.size()) owners[static_cast<size_t>(channel)] = owner;
}

uint64_t AudioDevice::ChannelOwner(int channel) {
  const auto& owners = state().owners;
  if (channel < 0 || static_cast<size_t>(channel) >= owners.size()) return 0;
  return owners[static_cast<size_t>(channel)];
}

}  // namespace kx::platform
