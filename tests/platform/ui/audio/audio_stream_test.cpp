/*
 * Tests a queue of sound that a producer fills with timed pieces and an audio device drains, and
 * the playback object that joins the two. The first tests call Push and Pull directly on an
 * AudioStream and follow its clock, which moves with the frames taken. The later ones open a real
 * SDL device with the dummy or disk driver, so the stream is drained in the background and the
 * tests wait with a deadline. SDL reads the driver from the environment when audio opens, so the
 * device is closed, the variable set, and the device opened again, in that order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>
#include <thread>
#include <vector>

#include "platform/ui/audio/audio_device.h"
#include "platform/ui/audio/audio_mixer.h"
#include "platform/ui/audio/audio_stream.h"
#include "platform/ui/audio/audio_stream_playback.h"

namespace kx::platform {
namespace {

constexpr int kRate = 1000;  // one frame a millisecond keeps the figures plain

// Mono values 1, 2, 3, ... so any reordering or loss shows.
std::vector<int16_t> Ramp(int from, size_t count) {
  std::vector<int16_t> values(count);
  std::iota(values.begin(), values.end(), static_cast<int16_t>(from));
  return values;
}

TEST(AudioStream, HandsOutPiecesInOrderAndItsClockFollowsWhatWasTaken) {
  AudioStream stream(kRate, 1);
  const auto first = Ramp(1, 300), second = Ramp(301, 200);
  // Positions are in seconds: 300 frames at 1000 a second end at 0.3, where the second piece
  // begins.
  stream.Push(first.data(), first.size(), 0.0);
  stream.Push(second.data(), second.size(), 0.3);
  EXPECT_DOUBLE_EQ(stream.BufferedSeconds(), 0.5);

  std::vector<int16_t> taken;
  // The sizes add up to 500. The third pull runs from frame 257 to 357 and so crosses the seam
  // between the two pieces at 300.
  for (size_t chunk : {7u, 250u, 100u, 143u}) {
    std::vector<int16_t> out(chunk);
    EXPECT_EQ(stream.Pull(out.data(), chunk), chunk);
    taken.insert(taken.end(), out.begin(), out.end());
  }
  EXPECT_EQ(taken, Ramp(1, 500));
  EXPECT_DOUBLE_EQ(stream.Clock(), 0.5);
  EXPECT_EQ(stream.consumedFrames(), 500u);
  // Folding the whole run at once must match what the stream folded pull by pull, so the checksum
  // does not depend on how the device cuts its requests.
  EXPECT_EQ(stream.consumedChecksum(), AudioStream::Fold(AudioStream::kChecksumSeed, taken.data(), taken.size()));
  EXPECT_EQ(stream.underruns(), 0u);
}

TEST(AudioStream, MissingSoundAndPausesGiveSilenceWithoutMovingTheClock) {
  AudioStream stream(kRate, 2);
  const std::vector<int16_t> frames = {5, 6, 7, 8};  // two stereo frames
  // The count is in frames, not values: four values are two stereo frames.
  stream.Push(frames.data(), 2, 0.0);
  // Filled with -1, so the zeros expected below must have been written by Pull.
  std::vector<int16_t> out(8, -1);
  // The result counts real frames, 2 of the 4 asked for; the rest is silence and makes one
  // underrun.
  EXPECT_EQ(stream.Pull(out.data(), 4), 2u);
  EXPECT_EQ(out, (std::vector<int16_t>{5, 6, 7, 8, 0, 0, 0, 0}));
  EXPECT_EQ(stream.underruns(), 1u);
  EXPECT_DOUBLE_EQ(stream.Clock(), 0.002);

  stream.Push(frames.data(), 2, 0.002);
  stream.SetPaused(true);
  std::fill(out.begin(), out.end(), -1);
  EXPECT_EQ(stream.Pull(out.data(), 2), 0u);
  EXPECT_EQ(out[0], 0);
  EXPECT_DOUBLE_EQ(stream.Clock(), 0.002);
  stream.SetPaused(false);
  // Removes the two frames kept through the pause without handing them out, which leaves the
  // stream empty for the end-of-track check.
  EXPECT_EQ(stream.Discard(2), 2u);

  // The end of the track is no underrun.
  stream.EndOfStream();
  EXPECT_TRUE(stream.Ended());
  stream.Pull(out.data(), 4);
  // Still the one from the first pull: neither the paused pull nor the one after the end added to
  // it.
  EXPECT_EQ(stream.underruns(), 1u);
}

TEST(AudioStream, RestartSkipAndOverlapsKeepOneTimeline) {
  struct Case {
    const char* name;
    double restartAt;      // < 0: none
    double piecePosition;  // 100 frames from here
    double skipTo;         // < 0: none
    int16_t firstValue;    // of the ramp 1..100 once taken; 0: nothing left
    double clockAfterSkip;
  };
  // Frame n of the ramp holds n + 1 and lies at n ms. Restarting at 0.050 trims frames 0 to 49, so
  // the first value is 51; skipping to 0.030 leaves 31 first.
  const Case cases[] = {
      {"a piece from before a seek's target is trimmed", 0.050, 0.0, -1, 51, 0.050},
      {"a piece wholly before the target is dropped", 0.200, 0.0, -1, 0, 0.200},
      {"skipping drops the sound the pictures passed", -1, 0.0, 0.030, 31, 0.030},
      {"skipping past everything leaves nothing", -1, 0.0, 0.500, 0, 0.500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioStream stream(kRate, 1);
    // The restart comes before the push, as after a seek, when pieces from before the target can
    // still arrive.
    if (c.restartAt >= 0) stream.Restart(c.restartAt);
    const auto ramp = Ramp(1, 100);
    stream.Push(ramp.data(), ramp.size(), c.piecePosition);
    if (c.skipTo >= 0) stream.SkipTo(c.skipTo);
    EXPECT_DOUBLE_EQ(stream.Clock(), c.clockAfterSkip);
    int16_t value = 0;
    const size_t got = stream.Pull(&value, 1);
    EXPECT_EQ(got, c.firstValue == 0 ? 0u : 1u);
    EXPECT_EQ(value, c.firstValue);
  }

  // A piece that repeats the end of the last one loses the overlap.
  AudioStream stream(kRate, 1);
  // The first piece ends at 0.100 and the second starts at 0.090, so its first ten values, 91 to
  // 100, are dropped. 100 + 10 frames make 0.110 s.
  const auto a = Ramp(1, 100), b = Ramp(91, 20);
  stream.Push(a.data(), a.size(), 0.0);
  stream.Push(b.data(), b.size(), 0.090);
  EXPECT_DOUBLE_EQ(stream.BufferedSeconds(), 0.110);
  std::vector<int16_t> out(110);
  stream.Pull(out.data(), out.size());
  EXPECT_EQ(out, Ramp(1, 110));
}

TEST(AudioStream, WaitForReturnsWhenTheProducerHasPushedEnough) {
  AudioStream stream(kRate, 1);
  // Nothing has been pushed, so this returns false once its 10 ms are up.
  EXPECT_FALSE(stream.WaitFor(10, 0.01));
  std::thread producer([&] {
    const auto ramp = Ramp(1, 50);
    for (int i = 0; i < 5; ++i) {
      stream.Push(ramp.data() + i * 10, 10, i * 0.010);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stream.EndOfStream();
  });
  // 40 of the 50 frames are enough, so the wait can end before the producer does.
  EXPECT_TRUE(stream.WaitFor(40, 5.0));
  // Joined first, so the end of the stream is certainly marked before the next wait.
  producer.join();
  // Past the end there is never enough, but the wait ends.
  EXPECT_FALSE(stream.WaitFor(1000, 5.0));
}

// The dummy driver needs no sound hardware but still takes samples from the mixer.
class AudioStreamPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioDevice::Close();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(AudioDevice::Open());
  }
  void TearDown() override { AudioDevice::Close(); }
};

TEST_F(AudioStreamPlaybackTest, TheDeviceTakesTheStreamThroughItsGroupUntilThePlaybackGoes) {
  auto stream = std::make_shared<AudioStream>(AudioDevice::frequency(), AudioDevice::outputChannels());
  // Two channels for two seconds, hence the two factors of 2; Push gets half the size because it
  // counts frames.
  std::vector<int16_t> tone(static_cast<size_t>(AudioDevice::frequency()) * 2 * 2, 1000);  // two seconds
  stream->Push(tone.data(), tone.size() / 2, 0.0);
  AudioMixer mixer;
  auto video = mixer.AddGroup("VIDEO");
  {
    AudioStreamPlayback playback(stream, video);
    ASSERT_TRUE(playback.audible());
    // The device pulls in its own time, so the test polls, and the deadline keeps a device that
    // never pulls from hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (stream->consumedFrames() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(stream->consumedFrames(), 0u);
    EXPECT_GT(stream->Clock(), 0);
    // The mute is on the master, not on the stream's own group, so the volume must take in the
    // whole chain. Update picks up the change.
    mixer.master()->mute = true;
    playback.Update();
    EXPECT_EQ(playback.EffectiveVolume(), 0);
  }
  // Gone: nothing reads the stream any more.
  const uint64_t consumed = stream->consumedFrames();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(stream->consumedFrames(), consumed);

  // A stream in another format than the device's is not played.
  auto odd = std::make_shared<AudioStream>(AudioDevice::frequency() / 2, 1);
  EXPECT_FALSE(AudioStreamPlayback(odd, video).audible());
}

// The disk driver writes what the device mixes to a file: the stream's
// samples reach it through the channel, at the group's volume.
TEST(AudioStreamPlaybackOutput, WhatTheDeviceMixesIsTheStreamAtTheGroupsVolume) {
  // The process id keeps test runs going on side by side from writing to the same file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kx_stream_output_" + std::to_string(::getpid()) + ".raw");
  AudioDevice::Close();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_TRUE(AudioDevice::Open());
  AudioMixer mixer;
  auto video = mixer.AddGroup("VIDEO");
  struct Case {
    const char* name;
    bool muted;
    int16_t expected;
  };
  for (const Case& c : {Case{"heard", false, 1000}, Case{"muted", true, 0}}) {
    SCOPED_TRACE(c.name);
    // Set before the playback exists, so the volume applies from the first sample.
    video->mute = c.muted;
    auto stream = std::make_shared<AudioStream>(AudioDevice::frequency(), AudioDevice::outputChannels());
    std::vector<int16_t> level(static_cast<size_t>(AudioDevice::frequency() / 5) * 2, 1000);  // 0.2 s
    stream->Push(level.data(), level.size() / 2, 0.0);
    // Without the end mark Ended() would stay false and the loop below would run to its deadline.
    stream->EndOfStream();
    {
      AudioStreamPlayback playback(stream, video);
      ASSERT_TRUE(playback.audible());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!stream->Ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(stream->Ended());
    }
    AudioDevice::Close();  // flushes the file
    std::vector<int16_t> samples;
    std::ifstream raw(file, std::ios::binary);
    for (int16_t v; raw.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
    size_t atLevel = 0, loud = 0;
    for (int16_t v : samples) {
      // The comparison adds 0 or 1. Silence is left out, so atLevel stays 0 in the muted case.
      atLevel += v == c.expected && v != 0;
      loud += v != 0;
    }
    if (c.muted) {
      EXPECT_EQ(loud, 0u);
    } else {
      // Half is enough, since the end of the sound may not have reached the file yet. At 44100 Hz
      // the level has 17640 samples, so more than 8820 must be exactly 1000.
      EXPECT_GT(atLevel, level.size() / 2);
    }
    // Reopened for the next case, which takes its rate and channels from the open device.
    ASSERT_TRUE(AudioDevice::Open());
  }
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Closed before the file is removed, so the driver no longer has it open.
  AudioDevice::Close();
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kx::platform
