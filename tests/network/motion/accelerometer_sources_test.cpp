// The desktop accelerometer sources and the device-range query.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/sensors/accelerometer_caps.h"
#include "platform/sensors/replay_accelerometer.h"
#include "platform/sensors/synthetic_dancer.h"
#include "testing/temp_dir.h"

namespace kx::platform {
namespace {

// Plays accelerometer sources frame by frame under a headless engine and checks which readings
// fall into which frame, then checks the device-range query against a fake bridge. Frames gives
// each run its own engine at the chosen frame rate, and steps it before asking the source, since
// readings belong to the frame just begun. The source is not handed the engine, so it finds the
// frame's time by itself. Total and Xs reduce the collected frames to what a test compares. The
// range tests need no engine: they watch what the query asks of the bridge and whether it lets go
// of every object.
std::vector<std::vector<AccelerometerReading>> Frames(IAccelerometer& source, int frames, int frameRate = 60) {
  Engine engine;
  engine.clock().targetFrameRate = frameRate;
  HeadlessDriver driver(engine);
  std::vector<std::vector<AccelerometerReading>> out;
  for (int i = 0; i < frames; ++i) {
    driver.Step();
    out.push_back(source.FrameReadings());
  }
  return out;
}

// Counts across frames, so a test can check the overall rate apart from how the readings were
// spread.
size_t Total(const std::vector<std::vector<AccelerometerReading>>& frames) {
  size_t n = 0;
  for (const auto& f : frames) n += f.size();
  return n;
}

TEST(SyntheticDancerTest, DeliversItsRateOfReadingsSpreadOverTheFrames) {
  // The rates lie above and below the 60 frames per second. At 250 Hz a frame holds at most 5
  // readings and two seconds hold 500; at 30 Hz a frame holds at most 1, so some frames stay empty
  // while the total is still 60.
  for (double rate : {100.0, 250.0, 30.0}) {
    SCOPED_TRACE(rate);
    SyntheticDancerSettings settings;
    settings.sampleRateHz = rate;
    SyntheticDancer dancer(settings);
    auto frames = Frames(dancer, 120);  // two seconds
    EXPECT_EQ(Total(frames), static_cast<size_t>(rate * 2));
    for (const auto& f : frames) EXPECT_LE(f.size(), static_cast<size_t>(std::ceil(rate / 60.0)));
  }
  SyntheticDancerSettings off;
  // A rate of zero means no readings at all, rather than a failure.
  off.sampleRateHz = 0;
  SyntheticDancer silent(off);
  EXPECT_EQ(Total(Frames(silent, 10)), 0u);
}

TEST(SyntheticDancerTest, IsTheSameEveryRunAndTheSameWhenAskedTwiceInAFrame) {
  SyntheticDancer a, b;
  Engine engine;
  HeadlessDriver driver(engine);
  for (int i = 0; i < 30; ++i) {
    driver.Step();
    auto first = a.FrameReadings();
    // Asking again in the same frame must not use up readings or move the dancer on, so several
    // readers can share one source.
    auto again = a.FrameReadings();
    // A separate dancer with the same default settings must give the same motion, so nothing may
    // depend on a random seed or the wall clock.
    auto other = b.FrameReadings();
    ASSERT_EQ(first.size(), again.size());
    ASSERT_EQ(first.size(), other.size());
    for (size_t k = 0; k < first.size(); ++k) {
      EXPECT_EQ(first[k].x, again[k].x);
      EXPECT_EQ(first[k].y, other[k].y);
    }
  }
}

// Variation per second of the acceleration, the measure a game scores.
double VariationPerSecond(const SyntheticDancer& dancer, int samples) {
  double total = 0;
  // Starts at 1 because each step compares a reading with the one before it.
  for (int k = 1; k < samples; ++k) {
    AccelerometerReading p = dancer.Sample(k - 1), q = dancer.Sample(k);
    total += std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z));
  }
  // Samples divided by the rate is the time covered: 200 samples at 100 Hz are 2 seconds. The rate
  // is a double, so the division keeps fractions.
  return total / (samples / dancer.settings().sampleRateHz);
}

TEST(SyntheticDancerTest, MovesLikeADancerWithinTheDevicesRange) {
  SyntheticDancer dancer;
  double magnitude = 0;
  const int samples = 100 * 32;  // four moves of eight beats at 120 bpm
  for (int k = 0; k < samples; ++k) {
    // Sample works from the index alone, so no engine or frame is needed here.
    AccelerometerReading r = dancer.Sample(k);
    for (float v : {r.x, r.y, r.z}) {
      EXPECT_LE(std::fabs(v), dancer.MaximumRange());
      EXPECT_TRUE(std::isfinite(v));
    }
    magnitude += std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  }
  magnitude /= samples;
  EXPECT_GT(magnitude, 0.8);  // gravity is always there
  EXPECT_LT(magnitude, 2.5);
  EXPECT_GT(VariationPerSecond(dancer, samples), 4.0);  // lively

  SyntheticDancerSettings still;
  // With no intensity the dancer stands still, which shows that the liveliness measured above
  // comes from the moves.
  still.intensity = 0;
  EXPECT_LT(VariationPerSecond(SyntheticDancer(still), samples), 1.0);  // sensor noise only
}

constexpr char kRecording[] =
    "# t,x,y,z\n"
    "0,0.1,-1,0\n"
    "0.015, 0.2 ,-1,0\r\n"
    "t,x,y,z\n"
    "0.03,0.3,-1\n"
    "0.03,0.3,-1,0\n"
    "0.02,9,9,9\n"
    "\n"
    "0.045,abc,-1,0\n"
    "0.045,0.4,-1,0,5\n"
    "0.045,0.4,-1,1e60\n"
    "0.045,0.4,-1,0\n"
    "0.07,0.5,-1,0\n";

TEST(ReplayAccelerometerTest, SkipsAndLogsTheLinesThatDoNotRead) {
  log::LogCapture log;
  ReplayAccelerometer replay = ReplayAccelerometer::FromText(kRecording, "dance.csv");
  ASSERT_EQ(replay.samples().size(), 5u);
  EXPECT_EQ(replay.samples()[1].t, 0.015);
  EXPECT_EQ(replay.samples()[1].reading.x, 0.2f);
  EXPECT_EQ(replay.skippedLines(), 6);
  EXPECT_TRUE(log.Contains("dance.csv:4: line skipped"));  // the header
  EXPECT_TRUE(log.Contains("dance.csv:5: line skipped, expected t,x,y,z"));
  EXPECT_TRUE(log.Contains("dance.csv:7: line skipped, time before the previous reading"));
  EXPECT_TRUE(log.Contains("dance.csv:9: line skipped, not four numbers"));
  EXPECT_TRUE(log.Contains("dance.csv:10: line skipped, expected t,x,y,z"));
  EXPECT_TRUE(log.Contains("dance.csv:11: line skipped, value out of range"));
}

// Starts a list for each frame before filling it, so a frame without readings stays visible as an
// empty one.
std::vector<std::vector<float>> Xs(const std::vector<std::vector<AccelerometerReading>>& frames) {
  std::vector<std::vector<float>> out;
  for (const auto& f : frames) {
    out.emplace_back();
    for (const auto& r : f) out.back().push_back(r.x);
  }
  return out;
}

TEST(ReplayAccelerometerTest, PlaysTheReadingsInTheFramesTheirTimesFallIn) {
  log::LogCapture quiet;
  ReplayAccelerometer replay = ReplayAccelerometer::FromText(kRecording, "dance.csv");
  // Readings at 0 and 0.015 s fall in the first frame, 0.03 in the second, 0.045 in the third and
  // 0.07 in the fourth. The last two frames are empty because the recording has ended.
  auto frames = Xs(Frames(replay, 6, 50));  // 20 ms frames
  EXPECT_EQ(frames, (std::vector<std::vector<float>>{{0.1f, 0.2f}, {0.3f}, {0.4f}, {0.5f}, {}, {}}));
  EXPECT_TRUE(replay.Finished());
}

TEST(ReplayAccelerometerTest, LoopsAndRestarts) {
  ReplayAccelerometer replay = ReplayAccelerometer::FromText("0.005,1,0,0\n0.015,2,0,0\n", "loop", true);
  // A period of 20 ms: one round per 20 ms frame.
  auto frames = Xs(Frames(replay, 4, 50));
  EXPECT_EQ(frames, (std::vector<std::vector<float>>{{1, 2}, {1, 2}, {1, 2}, {1, 2}}));
  // A looping replay has no end, so it must not report one even after several rounds.
  EXPECT_FALSE(replay.Finished());
  replay.Restart();
  EXPECT_EQ(Xs(Frames(replay, 1, 50)), (std::vector<std::vector<float>>{{1, 2}}));
}

TEST(ReplayAccelerometerTest, ReadsAFileAndSurvivesAMissingOne) {
  testing::TempDir dir;
  const auto file = dir.path() / "moves.csv";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is read back.
  std::ofstream(file) << "0,0.5,0.5,0.5\n0.5,1,1,1\n";
  EXPECT_EQ(ReplayAccelerometer::FromFile(file).samples().size(), 2u);

  log::LogCapture log;
  ReplayAccelerometer missing = ReplayAccelerometer::FromFile(dir.path() / "none.csv");
  EXPECT_TRUE(missing.samples().empty());
  // With no samples there is nothing left to play, so the source counts as finished from the start
  // and gives empty frames.
  EXPECT_TRUE(missing.Finished());
  EXPECT_TRUE(log.Contains("[ReplayAccelerometer] Load - Cannot read"));
  EXPECT_EQ(Total(Frames(missing, 3)), 0u);
}

// Writes through pointers into the bridge, so the context and the count of living objects can
// still be read after the query has destroyed this object. The bridge must outlive it.
struct FakeCaps : IAccelerometerCaps {
  JavaObjectRef* context;
  float range;
  bool failOnContext = false;
  int* alive;
  FakeCaps(JavaObjectRef* c, float r, int* a) : context(c), range(r), alive(a) { ++*alive; }
  ~FakeCaps() override { --*alive; }
  void setContext(const JavaObjectRef& activity) override {
    if (failOnContext) throw std::runtime_error("no context");
    *context = activity;
  }
  float getAccelerometerMaxRange() override { return range; }
};

// Each flag makes one step of the query fail. The class name is noted before any failure, and a
// throw on creation takes precedence over a missing plugin.
struct FakeBridge : IAccelerometerCapsBridge {
  // A real shared object, so its use count reveals any reference the query keeps.
  JavaObjectRef activity = std::make_shared<int>(7);
  std::string classAsked;
  JavaObjectRef contextGiven;
  int capsAlive = 0;
  bool noActivity = false, noPlugin = false, failOnContext = false, throwOnCreate = false;

  JavaObjectRef CurrentActivity() override { return noActivity ? nullptr : activity; }
  std::unique_ptr<IAccelerometerCaps> NewAccelerometerCaps(std::string_view className) override {
    classAsked = className;
    if (throwOnCreate) throw std::runtime_error("ClassNotFoundException");
    if (noPlugin) return nullptr;
    auto caps = std::make_unique<FakeCaps>(&contextGiven, 78.4532f, &capsAlive);
    caps->failOnContext = failOnContext;
    return caps;
  }
};

TEST(AccelerometerCapsTest, AsksThePluginWithTheActivityAndReleasesWhatItMade) {
  FakeBridge bridge;
  EXPECT_EQ(QueryAccelerometerMaxRange(&bridge), 78.4532f);
  EXPECT_EQ(bridge.classAsked, "com.corvana.kinexa.phone.devicecaps.AccelerometerCaps");
  EXPECT_EQ(bridge.contextGiven, bridge.activity);
  EXPECT_EQ(bridge.capsAlive, 0);
  // The bridge holds a copy of the activity from setContext. Once that is dropped, a count of 1
  // means nothing else still refers to it; without this line it would be 2.
  bridge.contextGiven.reset();
  EXPECT_EQ(bridge.activity.use_count(), 1);
}

TEST(AccelerometerCapsTest, AnyFailureGivesZero) {
  log::LogCapture quiet;
  EXPECT_EQ(QueryAccelerometerMaxRange(nullptr), 0.0f);
  // Sets exactly one flag per turn, with a fresh bridge, so each failure is seen by itself.
  for (int failure = 0; failure < 4; ++failure) {
    FakeBridge bridge;
    bridge.noActivity = failure == 0;
    bridge.noPlugin = failure == 1;
    bridge.failOnContext = failure == 2;
    bridge.throwOnCreate = failure == 3;
    EXPECT_EQ(QueryAccelerometerMaxRange(&bridge), 0.0f) << failure;
    // Matters most for the failing context: by then the object exists, and it must be destroyed
    // although setContext threw.
    EXPECT_EQ(bridge.capsAlive, 0);
  }
}

}  // namespace
}  // namespace kx::platform
