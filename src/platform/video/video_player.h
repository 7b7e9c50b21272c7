// VideoPlayer: plays one video file into a texture. Opening and decoding run
// on a worker thread of the player's own (FFmpeg's demuxers, decoders and
// scaler); the worker keeps a few decoded pictures ahead in a bounded queue.
// The frame thread drives the clock with Tick(frame time): it shows the
// picture due at the player's time and raises the events. When the picture
// due has not been decoded yet, Tick waits for it (at most
// kFrameWaitSeconds), so a run on a virtual clock shows the same pictures as
// one in real time.
//
// Events (frame thread): OnPrepared once the video is open (Length() known),
// OnSeekCompleted after Seek, OnEndReached when the last picture has been
// shown, OnError(text) when the file cannot be opened or decoded. Stop
// interrupts an open or a read in progress.
//
// The video's sound is not played.
//
// Threading: every public operation on the frame thread; the worker touches
// only the shared state under its lock. Destroying the player stops and
// joins the worker.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/event.h"
#include "platform/ui/render/texture.h"

namespace kx::video {

class VideoPlayer {
 public:
  static constexpr double kFrameWaitSeconds = 0.5;
  // How long a frame waits for the video to open (a slow source is then
  // waited for over several frames instead of blocking one).
  static constexpr double kOpenWaitSeconds = 0.05;
  static constexpr size_t kQueuedFrames = 6;

  VideoPlayer();
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Opens `url` (a file path, or "file://" + path) and plays it from the
  // start; a video already loaded is stopped first.
  void Play(const std::string& url);
  void Pause();
  void Resume();
  // Unloads the video; the picture is kept until the next Play.
  void Stop();
  void Seek(double seconds);

  bool IsLoaded() const;
  bool IsPlaying() const;
  bool IsPrepared() const;
  // Seconds from the start: of the picture shown, and of the whole video.
  double Time() const;
  double Length() const;
  // The current picture (the same texture, updated in place).
  const ui::TexturePtr& Picture() const { return picture_; }

  void Tick(double deltaSeconds);

  Event<> OnPrepared;
  Event<> OnSeekCompleted;
  Event<> OnEndReached;
  Event<const std::string&> OnError;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  ui::TexturePtr picture_;
  double time_ = 0;
  bool playing_ = false;
  bool prepared_ = false;
  bool ended_ = false;
  bool seeking_ = false;
};

}  // namespace kx::video
