// The video player through the app's helper and the media player's
// stand-in: opening, the pictures the image reader hands back (padded rows
// included), the position, pause, seek and end from the media player's
// threads arriving at the next frame, what an earlier video still sends,
// and each way the media player can fail becoming the player's error.
#include "platform/android/android_video_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "jvm_fixture.h"
#include "notifications/main_thread_dispatcher.h"
#include "platform/android/java_calls.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"

namespace kx::testing {
namespace {

using namespace platform::android;

class VideoTest : public JvmTest {
 protected:
  // The base class goes first. The handlers write into one list, so a test can check the order
  // between different events as well as their number.
  void SetUp() override {
    JvmTest::SetUp();
    subscriptions.push_back(player.OnPrepared.Subscribe([this] { events.push_back("prepared"); }));
    subscriptions.push_back(player.OnSeekCompleted.Subscribe([this] { events.push_back("seek completed"); }));
    subscriptions.push_back(player.OnEndReached.Subscribe([this] { events.push_back("end"); }));
    subscriptions.push_back(
        player.OnError.Subscribe([this](const std::string& error) { events.push_back("error: " + error); }));
  }

  // The newest media player of the stand-in, as a global reference.
  static GlobalRef CurrentMediaPlayer() {
    ScopedJniEnv env;
    GlobalRef cls = FindAppClass(env.get(), "android.media.MediaPlayer");
    jfieldID field = env->GetStaticFieldID(static_cast<jclass>(cls.get()), "current", "Landroid/media/MediaPlayer;");
    jobject current = env->GetStaticObjectField(static_cast<jclass>(cls.get()), field);
    // The global reference is made before the local one is dropped. It stays valid after this
    // function's env is gone and may be used from other threads, so a test can go on driving a
    // media player that has been replaced.
    GlobalRef global = MakeGlobalRef(env.get(), current);
    if (current) env->DeleteLocalRef(current);
    return global;
  }
  // A failed ASSERT leaves just this helper, and the calling test runs on. Methods without
  // parameters, such as "()V", can leave args null.
  static void Drive(const GlobalRef& mediaPlayer, JavaMethod method, const jvalue* args = nullptr) {
    ScopedJniEnv env;
    ASSERT_TRUE(CallVoid(env.get(), static_cast<jobject>(mediaPlayer.get()), method, args));
  }
  static void Render(const GlobalRef& mediaPlayer, int milliseconds, int rowPadding) {
    jvalue args[2];
    args[0].i = milliseconds;
    args[1].i = rowPadding;
    Drive(mediaPlayer, {"render", "(II)V"}, args);
  }

  // One frame: the queued callbacks run, then the player ticks, as the
  // video widget makes it.
  void Frame(AndroidVideoPlayer& which) {
    driver.Step();
    which.Tick(1.0 / 60);
  }
  void Frame() { Frame(player); }

  // Frames until `done` holds (the media player answers asynchronously).
  template <class Condition>
  void FramesUntil(AndroidVideoPlayer& which, Condition done) {
    // The wait is bounded, so a media player that does not answer cannot hang the run. Running out
    // of time is not reported here: the caller has to check its condition afterwards. The short
    // sleep gives the media player's threads time to answer between frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Frame(which);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void StepUntilPrepared() {
    FramesUntil(player, [this] { return player.IsPrepared(); });
    ASSERT_TRUE(player.IsPrepared());
  }

  Engine engine;
  HeadlessDriver driver{engine};
  // This is initialised from the engine and so has to be declared after it. It stands before the
  // player, so the dispatcher exists by the time the player is built.
  MainThreadDispatcher* dispatcher = MainThreadDispatcher::EnsureCreated(engine);
  log::LogCapture logs;
  AndroidVideoPlayer player;
  std::vector<std::string> events;
  // Members are destroyed in reverse order, so the handlers are unsubscribed before the list they
  // write to and the player they listen to go away. Keep this the last of the three.
  std::vector<Subscription> subscriptions;
};

TEST_F(VideoTest, AVideoPlaysPausesSeeksAndEndsThroughTheMediaPlayer) {
  // The texture is taken before anything is opened, so the comparison further down can show that
  // the first picture was written into this same object.
  const ui::TexturePtr picture = player.Picture();
  player.Play("file:///data/videos/routine.mp4");
  EXPECT_TRUE(player.IsLoaded());
  StepUntilPrepared();
  EXPECT_EQ(events, std::vector<std::string>{"prepared"});
  EXPECT_DOUBLE_EQ(player.Length(), 2.5);
  // The file scheme is gone from the path handed to Java. The reader is made after prepareAsync,
  // with the video's 4x3 size, and start follows without a Resume, so Play alone leads to a
  // running video.
  EXPECT_EQ(Calls(),
            "setDataSource:/data/videos/routine.mp4\n"
            "prepareAsync\n"
            "ImageReader.newInstance:4x3,1\n"
            "start");

  GlobalRef media = CurrentMediaPlayer();
  Render(media, 1200, 16);
  Frame();
  EXPECT_DOUBLE_EQ(player.Time(), 1.2);
  ASSERT_EQ(player.Picture(), picture) << "one texture, updated in place";
  ASSERT_EQ(picture->width(), 4);
  ASSERT_EQ(picture->height(), 3);
  const std::vector<uint8_t>& rgba = picture->pixels();
  // The offset is (2 * 4 + 3) * 4 = 44, the start of the last 4 of the 48 bytes in a tightly
  // packed 4x3 picture. Row padding copied along by mistake would shift this pixel the furthest.
  const size_t lastPixel = (2 * 4 + 3) * 4;  // column 3 of row 2, past two padded rows
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + lastPixel, rgba.begin() + lastPixel + 4),
            (std::vector<uint8_t>{120, 3, 2, 255}));

  player.Pause();
  EXPECT_FALSE(player.IsPlaying());
  // The new time can be read at once, while the "seek completed" event needs the next frame. The
  // limit is applied before Java is asked: the journal below has seekTo:2500, not 9000.
  player.Seek(9);  // past the end: the end
  EXPECT_DOUBLE_EQ(player.Time(), 2.5);
  Frame();
  player.Resume();
  // The player must be running again here, since the expected journal has start between seekTo and
  // release. The end is reported in the frame that follows.
  Drive(media, {"complete", "()V"});
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"prepared", "seek completed", "end"}));
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_DOUBLE_EQ(player.Time(), 2.5);

  player.Stop();
  EXPECT_FALSE(player.IsLoaded());
  // The order matters: the media player is released before the image reader it draws into is
  // closed, and the pictures' thread quits last.
  EXPECT_NE(Calls().find("pause\nseekTo:2500\nstart\nrelease\nImageReader.close\nquitSafely:kx-video-pictures"),
            std::string::npos)
      << Calls();
}

TEST_F(VideoTest, WhatTheFirstVideosPlayerStillSendsDoesNotReachTheSecond) {
  player.Play("/data/videos/first.mp4");
  StepUntilPrepared();
  GlobalRef first = CurrentMediaPlayer();
  // No frame runs between this call and the two driven below, so both messages of the first player
  // come after its replacement but before the second is prepared.
  player.Play("/data/videos/second.mp4");
  Render(first, 2000, 0);
  Drive(first, {"complete", "()V"});
  StepUntilPrepared();
  EXPECT_EQ(player.Picture()->width(), 2) << "still the blank picture";
  EXPECT_TRUE(player.IsPlaying());
  // The second "prepared" belongs to the second video. An "end" here would mean that the first
  // player's completion had got through.
  EXPECT_EQ(events, (std::vector<std::string>{"prepared", "prepared"}));
}

TEST_F(VideoTest, EachFailureOfTheMediaPlayerIsThePlayersError) {
  struct Case {
    const char* what;
    const char* helperClass;
    const char* url;
    const char* failIn;   // a stand-in method that throws
    bool playerError;     // the media player reports an error of its own
    const char* expected;
  };
  // The cases fail at different stages: finding the helper class, opening the file, starting once
  // prepared, and an error reported by a media player that is already prepared.
  const Case cases[] = {
      {"no helper", "com.corvana.kinexa.phone.video.Missing", "/v.mp4", "", false,
       "error: The phone's media player is not available"},
      {"no file", kVideoPlayerHelperClass, "/data/missing.mp4", "", false,
       "error: The video could not be opened: /data/missing.mp4"},
      {"throwing start", kVideoPlayerHelperClass, "/v.mp4", "start", false,
       "error: The phone's media player refused start"},
      {"decoder error", kVideoPlayerHelperClass, "/v.mp4", "", true, "error: The phone's media player failed (1, -1010)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailIn(c.failIn);
    // Each case has its own player, built after the failure is set, so an error left by one case
    // cannot satisfy the next.
    AndroidVideoPlayer failing(c.helperClass);
    std::vector<std::string> seen;
    auto subscription = failing.OnError.Subscribe([&](const std::string& e) { seen.push_back("error: " + e); });
    failing.Play(c.url);
    if (c.playerError) {
      // The media player has to be there before it can be told to fail, so this waits for
      // preparation first. The two arguments come back in the message as (1, -1010).
      FramesUntil(failing, [&] { return failing.IsPrepared(); });
      jvalue args[2];
      args[0].i = 1;
      args[1].i = -1010;
      Drive(CurrentMediaPlayer(), {"fail", "(II)V"}, args);
    }
    FramesUntil(failing, [&] { return !seen.empty(); });
    EXPECT_EQ(seen, std::vector<std::string>{c.expected});
    EXPECT_FALSE(failing.IsLoaded()) << "a failed video is unloaded";
    // Adding 7 to the pointer skips "error: ", the prefix put on by the handler above. The log
    // holds the bare message.
    EXPECT_TRUE(logs.Contains(c.expected + 7));
  }
}

}  // namespace
}  // namespace kx::testing
