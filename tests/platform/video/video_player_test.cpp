/*
 * Drives the video player with fixed ticks and compares what its sound stream has taken with an
 * independent decode of the same clip. The silent fixture closes the audio device, so sound there
 * is used up by the ticks alone and amounts can be compared exactly. The device fixture opens
 * SDL's dummy driver, where sound runs in real time and the test sleeps between ticks. In both, a
 * test calls Play, ticks until the player is prepared, and then holds Time() against the stream's
 * Clock().
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/ui/audio/audio_device.h"
#include "platform/ui/audio/audio_mixer.h"
#include "platform/ui/audio/audio_stream_playback.h"
#include "platform/video/video_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kx::video {
namespace {

const std::string kClip = std::string(KX_BINARY_DIR) + "/generated/media/test_clip.mp4";
// The same pictures; the sound stops after two seconds.
const std::string kShortSoundClip = std::string(KX_BINARY_DIR) + "/generated/media/test_clip_short_sound.mp4";
// One tick of player time. Sixty make a second, so the `60 * 10` loops below stop after ten
// seconds of play instead of hanging on a player that never ends.
constexpr double kFrame = 1.0 / 60;
// Used as the tolerance for picture against sound: 0.04 s, or 2.4 ticks.
constexpr double kPictureFrame = 1.0 / 25;  // the clip's

// The checksum starts from the stream's own seed, since two running checksums can only agree when
// they begin at the same value.
struct Track {
  uint64_t frames = 0;
  uint64_t checksum = platform::AudioStream::kChecksumSeed;
};

// The clip's sound decoded straight through, in the silent format, without
// the player: what a player that plays all of it, in order, must have taken.
Track ReferenceTrack() {
  Track track;
  AVFormatContext* format = nullptr;
  // A clip that cannot be opened gives zero frames, which the caller's ASSERT_GT reports before
  // any comparison is made.
  if (avformat_open_input(&format, kClip.c_str(), nullptr, nullptr) < 0) return track;
  avformat_find_stream_info(format, nullptr);
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVChannelLayout out;
  av_channel_layout_default(&out, VideoPlayer::kSilentChannels);
  SwrContext* swr = nullptr;
  swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, VideoPlayer::kSilentFrequency, &codec->ch_layout,
                      codec->sample_fmt, codec->sample_rate, 0, nullptr);
  swr_init(swr);
  const double timeBase = av_q2d(format->streams[index]->time_base);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(codec, frame) >= 0) {
      // swr_get_out_samples gives an upper bound, so the buffer is sized for the worst case and
      // `n` says how much was really written. The 2 here and below is the channel count of the
      // interleaved output and has to agree with kSilentChannels.
      std::vector<int16_t> samples(static_cast<size_t>(swr_get_out_samples(swr, frame->nb_samples)) * 2);
      uint8_t* to[1] = {reinterpret_cast<uint8_t*>(samples.data())};
      const int n = swr_convert(swr, to, static_cast<int>(samples.size() / 2),
                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      // Sound stamped before the start is not played.
      const double at = frame->best_effort_timestamp * timeBase;
      // Turns a negative stamp into a number of output frames to drop. At 48000 Hz, for example, a
      // stamp of -0.01 s drops 480 frames; a block that lies wholly before zero has `n <= skip`
      // and adds nothing.
      const auto skip = at < 0 ? static_cast<int>(std::llround(-at * VideoPlayer::kSilentFrequency)) : 0;
      if (n <= skip) continue;
      track.frames += static_cast<uint64_t>(n - skip);
      // Fold is given single sample values, not frames, hence the offset and the length are both
      // doubled.
      track.checksum = platform::AudioStream::Fold(track.checksum, samples.data() + skip * 2,
                                                   static_cast<size_t>(n - skip) * 2);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(codec, packet);
      // One packet may yield no frame or several, so the decoder is emptied after each send;
      // otherwise it could refuse the next packet.
      drain();
    }
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input is over. The second drain then collects the
  // frames it still held back, without which the reference would be short at its end.
  avcodec_send_packet(codec, nullptr);
  drain();
  av_channel_layout_uninit(&out);
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&swr);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return track;
}

class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Closing comes first so that a device left open by an earlier test cannot go on pulling
    // sound.
    platform::AudioDevice::Close();
    platform::AudioDevice::StaySilent("test");
  }
  void TearDown() override { platform::AudioDevice::Close(); }

  // Ticks until prepared (bounded).
  static void Prepare(VideoPlayer& player) {
    for (int i = 0; i < 200 && !player.IsPrepared(); ++i) player.Tick(kFrame);
    ASSERT_TRUE(player.IsPrepared());
  }
};

TEST_F(VideoPlayerTest, WithoutADeviceTheWholeTrackIsTakenInOrderAndThePicturesFollowIt) {
  const Track reference = ReferenceTrack();
  // Guards the exact comparisons below: an empty reference would match a player that took nothing.
  ASSERT_GT(reference.frames, 3u * VideoPlayer::kSilentFrequency);

  VideoPlayer player;
  bool ended = false;
  Subscription onEnd = player.OnEndReached.Subscribe([&] { ended = true; });
  player.Play("file://" + kClip);
  Prepare(player);
  ASSERT_TRUE(player.HasSound());
  EXPECT_FALSE(player.SoundAudible());
  const auto& sound = player.Sound();
  double worstLag = 0;
  for (int i = 0; i < 60 * 10 && !ended; ++i) {
    player.Tick(kFrame);
    // The lag counts only while the stream runs, because pictures may go on after the sound has
    // ended.
    if (!sound->Ended()) worstLag = std::max(worstLag, std::abs(player.Time() - sound->Clock()));
  }
  EXPECT_TRUE(ended);
  EXPECT_LT(worstLag, kPictureFrame);
  // The count finds sound that was dropped or taken twice; the checksum finds the right amount
  // with the wrong content.
  EXPECT_EQ(sound->consumedFrames(), reference.frames);
  EXPECT_EQ(sound->consumedChecksum(), reference.checksum);
  EXPECT_NEAR(player.Time(), player.Length(), 0.05);
}

TEST_F(VideoPlayerTest, PauseHoldsTheSoundAndASeekRestartsItAtTheTarget) {
  VideoPlayer player;
  player.Play(kClip);
  Prepare(player);
  for (int i = 0; i < 30; ++i) player.Tick(kFrame);
  const auto& sound = player.Sound();
  EXPECT_NEAR(player.Time(), 30 * kFrame, kPictureFrame);

  player.Pause();
  // Read after Pause, so the thirty ticks that follow must leave both the amount taken and the
  // time exactly where they are.
  const uint64_t taken = sound->consumedFrames();
  const double at = player.Time();
  for (int i = 0; i < 30; ++i) player.Tick(kFrame);
  EXPECT_EQ(sound->consumedFrames(), taken);
  EXPECT_DOUBLE_EQ(player.Time(), at);

  bool seekDone = false;
  Subscription onSeek = player.OnSeekCompleted.Subscribe([&] { seekDone = true; });
  player.Seek(2.0);
  player.Resume();
  for (int i = 0; i < 100 && !seekDone; ++i) player.Tick(kFrame);
  ASSERT_TRUE(seekDone);
  // The baseline is read only once the seek has completed, so whatever was taken before does not
  // count. Thirty ticks from 2.0 then lead to 2.5 s.
  const uint64_t beforeRun = sound->consumedFrames();
  for (int i = 0; i < 30; ++i) player.Tick(kFrame);
  EXPECT_NEAR(player.Time(), 2.5, kPictureFrame);
  EXPECT_NEAR(sound->Clock(), player.Time(), kPictureFrame);
  // Half a second of sound, give or take a frame.
  EXPECT_NEAR(static_cast<double>(sound->consumedFrames() - beforeRun), 0.5 * VideoPlayer::kSilentFrequency,
              kFrame * VideoPlayer::kSilentFrequency);
}

TEST_F(VideoPlayerTest, PicturesGoOnWhereTheSoundTrackHasEnded) {
  VideoPlayer player;
  bool ended = false;
  Subscription onEnd = player.OnEndReached.Subscribe([&] { ended = true; });
  player.Play(kShortSoundClip);
  Prepare(player);
  ASSERT_TRUE(player.HasSound());
  double last = player.Time();
  int stillFrames = 0, longestStill = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 60 * 10 && !ended; ++i) {
    player.Tick(kFrame);
    // Counts ticks in a row on which the time did not advance. A picture lasts 2.4 ticks, so even
    // a time that moves once per picture stands still for at most two, the limit checked below.
    stillFrames = player.Time() > last ? 0 : stillFrames + 1;
    longestStill = std::max(longestStill, stillFrames);
    last = player.Time();
  }
  EXPECT_TRUE(ended);
  // The pictures passed the end of the sound at once, not after waiting for
  // it, and the whole thing did not wait on the wall clock either.
  EXPECT_LE(longestStill, 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_NEAR(static_cast<double>(player.Sound()->consumedFrames()), 2.0 * VideoPlayer::kSilentFrequency,
              0.05 * VideoPlayer::kSilentFrequency);
}

class VideoPlayerDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AudioDevice::Close();
    // Has to be set before Open, as SDL reads the variable when its audio starts. The dummy driver
    // takes sound at a real device's pace but needs no hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(platform::AudioDevice::Open());
  }
  void TearDown() override { platform::AudioDevice::Close(); }
};

TEST_F(VideoPlayerDeviceTest, TheDevicePlaysTheSoundThroughItsGroupAndStopLetsGoMidPlay) {
  // Declared before the player so that it is destroyed after it; the player points to one of its
  // groups.
  platform::AudioMixer mixer;
  VideoPlayer player;
  player.soundGroup = mixer.AddGroup("VIDEO");
  player.Play(kClip);
  const auto start = std::chrono::steady_clock::now();
  auto tick = [&] {
    // The device consumes in real time, so each tick of 1/60 s is matched by about as much sleep
    // to keep both clocks together.
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    player.Tick(kFrame);
  };
  while (!player.IsPrepared() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) tick();
  ASSERT_TRUE(player.IsPrepared());
  ASSERT_TRUE(player.SoundAudible());
  // A copy rather than a reference, so the stream can still be examined after Stop.
  const std::shared_ptr<platform::AudioStream> sound = player.Sound();
  while (sound->Clock() < 1.0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    tick();
    EXPECT_NEAR(player.Time(), sound->Clock(), kPictureFrame);
  }
  EXPECT_GE(sound->Clock(), 1.0);

  // Closed mid-play: the device and the worker let go at once.
  player.Stop();
  EXPECT_FALSE(player.IsLoaded());
  const uint64_t taken = sound->consumedFrames();
  // Long enough for a device that was still attached to ask for more sound, which would change the
  // count.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(sound->consumedFrames(), taken);
  EXPECT_EQ(sound.use_count(), 2);  // this test's copy and the player's last one
}

}  // namespace
}  // namespace kx::video
