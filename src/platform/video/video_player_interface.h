// IVideoPlayer: what the app's video widget asks of a player, whichever
// decodes: the FFmpeg player of the desktop and headless hosts
// (VideoPlayer), the phone's media player on Android. NewVideoPlayer makes
// the host's: the one of the installed factory, else the FFmpeg one.
//
// Events (frame thread): OnPrepared once the video is open (Length() known),
// OnSeekCompleted after Seek, OnEndReached when the last picture has been
// shown, OnError(text) when the video cannot be opened or decoded (the
// player is then unloaded).
//
// Threading: frame thread only. The factory is installed before the first
// player is made.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/event.h"
#include "platform/ui/render/texture.h"

namespace kx::video {

class IVideoPlayer {
 public:
  virtual ~IVideoPlayer() = default;

  // Opens `url` (a file path, or "file://" + path) and plays it from the
  // start; a video already loaded is stopped first.
  virtual void Play(const std::string& url) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Unloads the video; the picture is kept until the next Play.
  virtual void Stop() = 0;
  virtual void Seek(double seconds) = 0;

  virtual bool IsLoaded() const = 0;
  virtual bool IsPlaying() const = 0;
  virtual bool IsPrepared() const = 0;
  // Seconds from the start: of the picture shown, and of the whole video.
  virtual double Time() const = 0;
  virtual double Length() const = 0;
  // The current picture: one texture for the player's life, updated in
  // place, so that whoever shows it binds it once.
  virtual const ui::TexturePtr& Picture() const = 0;

  // Each frame, with the frame's time: shows what is due, raises the events.
  virtual void Tick(double deltaSeconds) = 0;

  Event<> OnPrepared;
  Event<> OnSeekCompleted;
  Event<> OnEndReached;
  Event<const std::string&> OnError;
};

using VideoPlayerFactory = std::function<std::unique_ptr<IVideoPlayer>()>;

class VideoPlayerFactorySlot {
 public:
  // Null puts the FFmpeg player back.
  static void Install(VideoPlayerFactory factory) { factory_ = std::move(factory); }
  static const VideoPlayerFactory& Current() { return factory_; }

 private:
  static inline VideoPlayerFactory factory_;
};

// The host's player (defined beside the FFmpeg player).
std::unique_ptr<IVideoPlayer> NewVideoPlayer();

}  // namespace kx::video
