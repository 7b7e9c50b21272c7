// VideoPlayer: plays one video file into a texture. Opening and decoding run
// on a worker thread of the player's own (FFmpeg's demuxers, decoders and
// scaler); the worker keeps a few decoded pictures ahead in a bounded queue.
// The frame thread drives the clock with Tick(frame time): it shows the
// picture due at the player's time and raises the events. When the picture
// due has not been decoded yet, Tick waits for it (at most
// kFrameWaitSeconds), so a run on a virtual clock shows the same pictures as
// one in real time.
//
// Events as IVideoPlayer says. Stop interrupts an open or a read in
// progress.
//
// The video's sound is not played.
//
// Threading: every public operation on the frame thread; the worker touches
// only the shared state under its lock. Destroying the player stops and
// joins the worker.
#pragma once

#include <memory>
#include <string>

#include "platform/video/video_player_interface.h"

namespace kx::video {

class VideoPlayer final : public IVideoPlayer {
 public:
  static constexpr double kFrameWaitSeconds = 0.5;
  // How long a frame waits for the video to open (a slow source is then
  // waited for over several frames instead of blocking one).
  static constexpr double kOpenWaitSeconds = 0.05;
  static constexpr size_t kQueuedFrames = 6;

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
