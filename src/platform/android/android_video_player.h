// AndroidVideoPlayer: plays one video through the app's Java helper
// (VideoPlayerHelper) over the phone's media player. The helper's image
// reader hands back each decoded picture as RGBA pixels on a Java thread;
// the newest one waits in a mailbox until the next Tick shows it in the
// player's texture (older ones are dropped: the media player keeps its own
// clock). The player's state changes (prepared, seek completed, end, error)
// come from the media player's threads and are queued to the frame thread
// through MainThreadDispatcher. Time() is the media player's position.
//
// Each Play makes a new helper under a new handle, so what the helper of an
// earlier video still sends finds nothing. A missing helper class, a Java
// exception in any call (a file that cannot be opened, a player in the
// wrong state) or the media player's error is the interface's failure:
// logged, the video unloaded and OnError raised at the next Tick.
//
// Threading: frame thread only, as IVideoPlayer; the helper's callbacks run
// on Java threads and only fill the mailbox or queue. Owns the helper's
// global reference; Stop and destruction release the media player.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/android/jni_support.h"
#include "platform/video/video_player_interface.h"

namespace kx::platform::android {

inline constexpr char kVideoPlayerHelperClass[] = "com.corvana.kinexa.phone.video.VideoPlayerHelper";

class AndroidVideoPlayer final : public video::IVideoPlayer {
 public:
  // `helperClass`, dotted: the app's helper (another only for tests).
  explicit AndroidVideoPlayer(const std::string& helperClass = kVideoPlayerHelperClass);
  ~AndroidVideoPlayer() override;
  AndroidVideoPlayer(const AndroidVideoPlayer&) = delete;
  AndroidVideoPlayer& operator=(const AndroidVideoPlayer&) = delete;

  void Play(const std::string& url) override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void Seek(double seconds) override;

  bool IsLoaded() const override { return shared_ != nullptr; }
  bool IsPlaying() const override { return shared_ && playing_; }
  bool IsPrepared() const override { return prepared_; }
  double Time() const override { return time_; }
  double Length() const override { return shared_ ? length_ : 0; }
  const ui::TexturePtr& Picture() const override { return picture_; }

  void Tick(double deltaSeconds) override;

  // From the helper, on the frame thread.
  void OnHelperPrepared(double lengthSeconds);
  void OnHelperSeekCompleted();
  void OnHelperCompleted();
  void OnHelperError(const std::string& error);

  struct Shared;

 private:
  // One call on the helper; false (the failure recorded) when it threw.
  bool CallHelper(const char* method, const char* signature, const jvalue* args = nullptr);
  void Fail(const std::string& error);

  std::string helperClass_;
  std::shared_ptr<Shared> shared_;
  jlong handle_ = 0;
  GlobalRef helper_;
  ui::TexturePtr picture_;
  std::optional<std::string> error_;
  double time_ = 0;
  double length_ = 0;
  bool playing_ = false;
  bool prepared_ = false;
  bool seeking_ = false;
  bool ended_ = false;
  bool seekCompleted_ = false;
  bool justPrepared_ = false;
};

}  // namespace kx::platform::android
