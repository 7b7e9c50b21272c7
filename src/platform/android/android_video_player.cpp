/*
 * Plays a video through a Java helper and turns its callbacks into state that Tick publishes.
 * Pictures take one path, copied on the Java thread into a mailbox under a mutex; the other
 * callbacks are queued to the frame thread, where they set flags or record an error. Tick then
 * reports a recorded error and unloads, or else shows the newest picture, reads the position and
 * raises the pending events. Play starts with Stop, so one helper and one handle are current at a
 * time.
 */
#include "platform/android/android_video_player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "notifications/main_thread_dispatcher.h"
#include "platform/android/java_calls.h"
#include "platform/android/java_objects.h"
#include "platform/android/native_handles.h"
#include "platform/log/log.h"

namespace kx::platform::android {

// The part of a player that Java threads may reach. Being held by shared_ptr, it outlives a Stop
// that happens while a picture is being copied; that picture then lands in a mailbox nobody reads.
struct AndroidVideoPlayer::Shared {
  struct Picture {
    int width;
    int height;
    std::vector<uint8_t> rgba;
  };
  std::mutex mutex;
  std::optional<Picture> latest;  // under the mutex
  std::atomic<bool> toldBadPicture{false};
  AndroidVideoPlayer* player = nullptr;  // frame thread only
};

namespace {

// Larger pictures than a phone's screen are not a video of ours.
constexpr int kMaxPictureSide = 8192;

NativeHandles<AndroidVideoPlayer::Shared>& Players() {
  static NativeHandles<AndroidVideoPlayer::Shared> players;
  return players;
}

// The player pointer is read only when the action runs on the frame thread, where Stop clears it,
// so an action queued before a Stop does nothing after it.
template <class Action>
void QueueFor(jlong handle, Action action) {
  MainThreadDispatcher::RunOnMainThread([handle, action = std::move(action)]() {
    std::shared_ptr<AndroidVideoPlayer::Shared> shared = Players().Find(handle);
    if (shared && shared->player) action(*shared->player);
  });
}

void JNICALL OnPreparedNative(JNIEnv*, jclass, jlong handle, jint durationMilliseconds) {
  // Milliseconds become seconds, 12500 giving 12.5. A negative duration becomes 0, and with a
  // length of 0 Seek and Tick do not clamp to the end.
  QueueFor(handle, [length = std::max(0, static_cast<int>(durationMilliseconds)) / 1000.0](AndroidVideoPlayer& p) {
    p.OnHelperPrepared(length);
  });
}

void JNICALL OnPictureNative(JNIEnv* env, jclass, jlong handle, jint width, jint height, jint rowStride,
                             jint pixelStride, jobject buffer) {
  std::shared_ptr<AndroidVideoPlayer::Shared> shared = Players().Find(handle);
  if (!shared) return;
  const auto* pixels = buffer ? static_cast<const uint8_t*>(env->GetDirectBufferAddress(buffer)) : nullptr;
  const int64_t capacity = buffer ? env->GetDirectBufferCapacity(buffer) : -1;
  const int64_t rowBytes = int64_t{width} * 4;
  // The last row may end without padding, so the size needed is the stride times all rows but one,
  // plus one row of pixels. For 100 by 2 pixels with a stride of 448 that is 448 + 400 = 848
  // bytes, not 896. The products are taken in 64 bits so that they cannot overflow.
  const bool fits = pixels && width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
                    pixelStride == 4 && rowStride >= rowBytes &&
                    capacity >= int64_t{rowStride} * (height - 1) + rowBytes;
  if (!fits) {
    // The exchange lets one message through per Play, instead of one for each picture.
    if (!shared->toldBadPicture.exchange(true)) {
      log::Error("[Android] AndroidVideoPlayer - A picture of the media player does not fit its size; dropped");
    }
    return;
  }
  // Rows are copied one by one to drop the padding, leaving them tightly packed. This is done
  // before the mutex is taken, so Tick never waits for the copying.
  std::vector<uint8_t> rgba(static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes),
                pixels + static_cast<size_t>(y) * static_cast<size_t>(rowStride), static_cast<size_t>(rowBytes));
  }
  std::lock_guard lock(shared->mutex);
  shared->latest = AndroidVideoPlayer::Shared::Picture{width, height, std::move(rgba)};
}

void JNICALL OnSeekCompletedNative(JNIEnv*, jclass, jlong handle) {
  QueueFor(handle, [](AndroidVideoPlayer& p) { p.OnHelperSeekCompleted(); });
}

void JNICALL OnCompletedNative(JNIEnv*, jclass, jlong handle) {
  QueueFor(handle, [](AndroidVideoPlayer& p) { p.OnHelperCompleted(); });
}

void JNICALL OnErrorNative(JNIEnv*, jclass, jlong handle, jint what, jint extra) {
  QueueFor(handle, [what, extra](AndroidVideoPlayer& p) {
    p.OnHelperError("The phone's media player failed (" + std::to_string(what) + ", " + std::to_string(extra) + ")");
  });
}

const JNINativeMethod kHelperMethods[] = {
    {const_cast<char*>("nativePrepared"), const_cast<char*>("(JI)V"), reinterpret_cast<void*>(&OnPreparedNative)},
    {const_cast<char*>("nativePicture"), const_cast<char*>("(JIIIILjava/nio/ByteBuffer;)V"),
     reinterpret_cast<void*>(&OnPictureNative)},
    {const_cast<char*>("nativeSeekCompleted"), const_cast<char*>("(J)V"),
     reinterpret_cast<void*>(&OnSeekCompletedNative)},
    {const_cast<char*>("nativeCompleted"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&OnCompletedNative)},
    {const_cast<char*>("nativeError"), const_cast<char*>("(JII)V"), reinterpret_cast<void*>(&OnErrorNative)},
};

// Rounds to the nearest millisecond: 1.2346 seconds gives 1235, where a plain cast would give
// 1234.
jint Milliseconds(double seconds) { return static_cast<jint>(std::lround(seconds * 1000)); }

}  // namespace

AndroidVideoPlayer::AndroidVideoPlayer(const std::string& helperClass)
    : helperClass_(helperClass), picture_(ui::Texture::Solid(2, 2, ui::Color::Bytes(0, 0, 0), "video")) {}

AndroidVideoPlayer::~AndroidVideoPlayer() { Stop(); }

// Only opens the video. playing_ is set at once, but playback starts in OnHelperPrepared, so a
// Pause before then simply prevents the start. A failure here is recorded, and the video counts as
// loaded until the next Tick reports it.
void AndroidVideoPlayer::Play(const std::string& url) {
  Stop();
  error_.reset();
  time_ = 0;
  length_ = 0;
  playing_ = true;
  shared_ = std::make_shared<Shared>();
  shared_->player = this;
  handle_ = Players().Add(shared_);
  ScopedJniEnv env;
  GlobalRef cls = FindAppClass(env.get(), helperClass_);
  if (cls && RegisterNativeMethods(env.get(), static_cast<jclass>(cls.get()), kHelperMethods,
                                   sizeof kHelperMethods / sizeof kHelperMethods[0], "VideoPlayerHelper")) {
    jvalue made[1];
    made[0].j = handle_;
    helper_ = NewJavaObject(env.get(), static_cast<jclass>(cls.get()), "(J)V", made, "VideoPlayerHelper");
  }
  if (!helper_) return Fail("The phone's media player is not available");
  LocalFrame frame(env.get(), 1);
  jvalue args[1];
  args[0].l = frame.ok() ? NewJavaString(env.get(), url.rfind("file://", 0) == 0 ? url.substr(7) : url) : nullptr;
  if (!args[0].l ||
      !CallVoid(env.get(), static_cast<jobject>(helper_.get()), {"open", "(Ljava/lang/String;)V"}, args)) {
    Fail("The video could not be opened: " + url);
  }
}

void AndroidVideoPlayer::Pause() {
  if (!shared_ || !playing_) return;
  playing_ = false;
  if (prepared_) CallHelper("pause", "()V");
}

void AndroidVideoPlayer::Resume() {
  if (!shared_ || playing_) return;
  playing_ = true;
  // Resuming or seeking after the end, but before the next Tick, withdraws the end event that was
  // still to be raised.
  ended_ = false;
  if (prepared_) CallHelper("start", "()V");
}

// Cuts the ties to the callbacks before releasing the helper, so nothing it still sends reaches
// this player. A failed release is not recorded as an error, since the video is gone either way.
// The last picture stays in the texture.
void AndroidVideoPlayer::Stop() {
  if (!shared_) return;
  Players().Remove(handle_);
  shared_->player = nullptr;
  shared_.reset();
  if (helper_) {
    ScopedJniEnv env;
    if (env) CallVoid(env.get(), static_cast<jobject>(helper_.get()), {"release", "()V"});
    helper_.reset();
  }
  playing_ = prepared_ = seeking_ = ended_ = false;
  justPrepared_ = seekCompleted_ = false;
  time_ = 0;
}

void AndroidVideoPlayer::Seek(double seconds) {
  if (!shared_) return;
  seconds = std::max(0.0, seconds);
  if (length_ > 0) seconds = std::min(seconds, length_);
  // Time() reports the target at once, and seeking_ keeps Tick from overwriting it with the old
  // position until the seek completes.
  time_ = seconds;
  seeking_ = true;
  ended_ = false;
  // Before the video is open the seek waits for it.
  if (prepared_) {
    jvalue args[1];
    args[0].i = Milliseconds(seconds);
    CallHelper("seekTo", "(I)V", args);
  }
}

bool AndroidVideoPlayer::CallHelper(const char* method, const char* signature, const jvalue* args) {
  ScopedJniEnv env;
  if (env && helper_ && CallVoid(env.get(), static_cast<jobject>(helper_.get()), {method, signature}, args)) {
    return true;
  }
  Fail(std::string("The phone's media player refused ") + method);
  return false;
}

void AndroidVideoPlayer::Fail(const std::string& error) {
  // The first error is kept until Tick reports it; later ones are dropped, so one failure raises
  // OnError once.
  if (!error_) error_ = error;
}

void AndroidVideoPlayer::OnHelperPrepared(double lengthSeconds) {
  prepared_ = justPrepared_ = true;
  length_ = lengthSeconds;
  // A seek made before the video was open is sent now, limited to the length just learned, and
  // ahead of the start.
  if (seeking_) {
    time_ = std::min(time_, length_);
    jvalue args[1];
    args[0].i = Milliseconds(time_);
    CallHelper("seekTo", "(I)V", args);
  }
  if (playing_) CallHelper("start", "()V");
}

void AndroidVideoPlayer::OnHelperSeekCompleted() {
  // A completion with no seek pending is ignored, such as the second of two seeks made in quick
  // succession.
  if (!seeking_) return;
  seeking_ = false;
  seekCompleted_ = true;
}

void AndroidVideoPlayer::OnHelperCompleted() {
  if (!playing_) return;
  playing_ = false;
  ended_ = true;
  // With playing_ cleared, Tick no longer asks for the position, so the time stays at exactly the
  // length.
  time_ = length_;
}

void AndroidVideoPlayer::OnHelperError(const std::string& error) { Fail(error); }

void AndroidVideoPlayer::Tick(double) {
  if (error_) {
    // The text is copied and the video unloaded before the event is raised, so a handler may call
    // Play at once without its new video being stopped here.
    const std::string error = *error_;
    error_.reset();
    log::Error("[Android] AndroidVideoPlayer - " + error);
    Stop();
    OnError.Raise(error);
    return;
  }
  if (!shared_) return;
  // The picture is swapped out under the mutex and uploaded after its release, so a Java thread
  // with the next picture does not wait for the texture.
  std::optional<Shared::Picture> shown;
  {
    std::lock_guard lock(shared_->mutex);
    shown.swap(shared_->latest);
  }
  if (shown) picture_->Update(shown->width, shown->height, std::move(shown->rgba));
  if (prepared_ && playing_ && !seeking_) {
    ScopedJniEnv env;
    const std::optional<int> position =
        env ? CallInt(env.get(), static_cast<jobject>(helper_.get()), {"position", "()I"}) : std::nullopt;
    if (!position) {
      // The check for errors is at the top of Tick, so this one is reported by the next Tick.
      Fail("The phone's media player refused position");
    } else {
      time_ = std::max(0.0, *position / 1000.0);
      if (length_ > 0) time_ = std::min(time_, length_);
    }
  }
  // The flags are taken and cleared before any event is raised. What a handler sets by seeking or
  // playing again then survives for a later Tick, and each event is raised once.
  const bool prepared = std::exchange(justPrepared_, false);
  const bool seekCompleted = std::exchange(seekCompleted_, false);
  const bool ended = std::exchange(ended_, false);
  if (prepared) OnPrepared.Raise();
  if (seekCompleted) OnSeekCompleted.Raise();
  if (ended) OnEndReached.Raise();
}

}  // namespace kx::platform::android
