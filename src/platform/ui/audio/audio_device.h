// The sound output: SDL's audio with SDL_mixer's channels. Opened on first
// use (or by the host with its settings). A machine without a sound device
// (a server, CI with SDL_AUDIODRIVER=dummy or without it) must not stop the
// app: a failed open logs one warning and the app goes on silently, with
// sources that still keep their play state and timing.
//
// Threading: frame thread only (SDL_mixer mixes on its own thread behind
// its locks).
#pragma once

#include <cstdint>
#include <string>

namespace kx::platform {

struct AudioDeviceSettings {
  int frequency = 44100;
  int outputChannels = 2;
  int chunkSize = 1024;  // sample frames per mixing pass
  // Sounds that can play at once.
  int mixingChannels = 32;
};

class AudioDevice {
 public:
  // Opens the device once (later calls return the first result). False:
  // silent mode.
  static bool Open(const AudioDeviceSettings& settings = {});
  // Opens with the defaults when nothing tried yet.
  static bool EnsureOpen();
  // Keeps the app silent without touching any sound device (a headless
  // run): later Open() calls return false until Close().
  static void StaySilent(const std::string& why);
  // Stops every sound, releases the loaded clips' samples (they play as
  // silent clips afterwards) and closes the device. Open() may be called
  // again.
  static void Close();

  static bool available();
  // The open device's format (0 when silent).
  static int frequency();
  static int outputChannels();
  static int mixingChannels();

  // Internal (AudioSource, AudioStreamPlayback): an id for the channel
  // bookkeeping below, never 0 and never handed out twice.
  static uint64_t NewOwnerId();
  // Internal (AudioSource): channel bookkeeping, so that a source knows
  // whether its channel still plays its sound.
  static void SetChannelOwner(int channel, uint64_t owner);
  static uint64_t ChannelOwner(int channel);
};

}  // namespace kx::platform
