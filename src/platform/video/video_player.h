// VideoPlayer: plays one video file into a texture. Opening and decoding run
// on a worker thread of the player's own (FFmpeg's demuxers, decoders and
// scaler); the worker keeps a few decoded pictures ahead in a bounded queue.
// The frame thread drives the clock with Tick(frame time): it shows the
// picture due at the player's time and raises the events. When the picture
// due has not been decoded yet, Tick waits for it (at most
// kFrameWaitSeconds), so a run on a virtual clock shows the same pictures as
// one in real time.
//
// Events as IVideoPlayer says; OnEndReached comes once the last picture has
// been shown and the sound played out. Stop interrupts an open or a read in
// progress.
//
// Sound: the worker also decodes the video's first sound track, converted
// to the sound device's format (libswresample), into an AudioStream that
// plays on a mixing channel through `soundGroup` (by default
// AudioStreamPlayback::DefaultGroup(), the app's VIDEO bus). While there is
// sound, the pictures follow the sound's clock: Time() is the position of
// the sound played so far. Without a sound device the player takes the
// sound itself, as much per Tick as the frame's time covers, so the clock
// and the pictures are the same as with a device. After the track ends (or
// when it stops coming for kSoundStallSeconds) the pictures run on the
// frame time, and late sound is dropped to catch up; a track that ends
// before the pictures is noticed by the pictures decoded past it.
//
// Threading: every public operation on the frame thread; the worker touches
// only the shared state under its lock and the sound stream, and the mixing
// thread only the stream. Stop (and destroying the player) halts the sound
// channel, then stops and joins the worker.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/audio/audio_mixer.h"
#include "platform/ui/audio/audio_stream.h"
#include "platform/video/video_player_interface.h"

namespace kx::platform {
class AudioStreamPlayback;
}

namespace kx::video {

class VideoPlayer final : public IVideoPlayer {
 public:
  static constexpr double kFrameWaitSeconds = 0.5;
  // How long a frame waits for the video to open (a slow source is then
  // waited for over several frames instead of blocking one).
  static constexpr double kOpenWaitSeconds = 0.05;
  static constexpr size_t kQueuedFrames = 6;
  // Pictures decoded ahead while the sound runs low (a file whose sound
  // lies far behind its pictures).
  static constexpr size_t kMaxQueuedFrames = 24;
  static constexpr size_t kMaxQueuedBytes = 64u << 20;
  // Sound decoded ahead: at least the low mark, at most the high one.
  static constexpr double kSoundLowSeconds = 0.5;
  static constexpr double kSoundHighSeconds = 2.0;
  static constexpr double kSoundStallSeconds = 0.5;
  // The format of the sound without a device.
  static constexpr int kSilentFrequency = 44100;
  static constexpr int kSilentChannels = 2;

  VideoPlayer();
  ~VideoPlayer() override;
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  void Play(const std::string& url) override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void Seek(double seconds) override;

  bool IsLoaded() const override;
  bool IsPlaying() const override;
  bool IsPrepared() const override;
  double Time() const override;
  double Length() const override;
  const ui::TexturePtr& Picture() const override { return picture_; }

  void Tick(double deltaSeconds) override;

  // The mixer group the sound plays through (null: the default group).
  platform::AudioMixerGroupPtr soundGroup;
  // The video has a sound track that is being decoded.
  bool HasSound() const;
  // The sound of the video loaded (null before Play); its counters tell
  // what has been played.
  const std::shared_ptr<platform::AudioStream>& Sound() const { return sound_; }
  // Heard on a sound device (false: taken silently by the player).
  bool SoundAudible() const;

  struct Shared;

 private:
  void FollowSound(double deltaSeconds);

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<platform::AudioStream> sound_;
  std::unique_ptr<platform::AudioStreamPlayback> playback_;
  bool hasSound_ = false;
  double owedFrames_ = 0;
  double soundClock_ = 0;
  double soundStalled_ = 0;
  double newestPicture_ = -1;  // decoded, not yet shown
  ui::TexturePtr picture_;
  double time_ = 0;
  bool playing_ = false;
  bool prepared_ = false;
  bool ended_ = false;
  bool seeking_ = false;
};

}  // namespace kx::video
