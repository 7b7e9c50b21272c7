// Motion streaming on a live session: batching, numbering, the send period
// and the stops.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "network/motion/accelerometer_handler.h"
#include "network/motion/fake_accelerometer.h"
#include "network/session/session_test_support.h"

namespace kx {
namespace {

using LightJSON::JSONPtr;
using testing::FakeAccelerometer;

constexpr char kEnable[] = R"({"__class":"KX_EnableAccelValuesSending_ConsoleCommandData"})";
constexpr char kDisable[] = R"({"__class":"KX_DisableAccelValuesSending_ConsoleCommandData"})";

struct Batch {
  int timeStamp;
  std::vector<float> xs;  // the x of each sample, in order
};

class MotionTest : public testing::SessionTest {
 protected:
  void SetUp() override {
    platform::SetAccelerometer(accelerometer_);
    engine_->clock().targetFrameRate = 50;  // 20 ms frames: the 50 ms threshold falls between frames
    handler_ = engine_->CreateElement("Motion")->AddComponent<AccelerometerHandler>();
    Handshake();
    sentBefore_ = link().sent.size();
  }
  void TearDown() override { platform::SetAccelerometer(nullptr); }

  // Batches sent since the last call.
  std::vector<Batch> NewBatches() {
    std::vector<Batch> batches;
    for (size_t i = sentBefore_; i < link().sent.size(); ++i) {
      JSONPtr root = link().sent[i]->GetField("root");
      if (root->GetFieldAsString("__class") != "KX_PhoneScoringData") continue;
      Batch b{static_cast<int>(root->GetFieldAsNumber("timeStamp")), {}};
      for (const JSONPtr& sample : root->GetFieldAsArray("accelData")) {
        EXPECT_EQ(sample->Elements().size(), 3u);
        b.xs.push_back(static_cast<float>(sample->Elements()[0]->NumberValue()));
      }
      batches.push_back(b);
    }
    sentBefore_ = link().sent.size();
    return batches;
  }

  // A frame that delivers `count` readings counting on from `firstX`.
  void FrameWith(int count, float firstX = 0) {
    accelerometer_->DeliverNextFrame(count, firstX);
    Step();
  }

  std::shared_ptr<FakeAccelerometer> accelerometer_ = std::make_shared<FakeAccelerometer>();
  AccelerometerHandler* handler_ = nullptr;
  size_t sentBefore_ = 0;
};

std::vector<float> Range(float from, int count) {
  std::vector<float> xs;
  for (int i = 0; i < count; ++i) xs.push_back(from + static_cast<float>(i));
  return xs;
}

TEST_F(MotionTest, QueuedReadingsGoOutInBatchesOfTenNumberedBySamplesSent) {
  link().ReceiveText(kEnable);
  FrameWith(0);  // streaming from this frame: 20 ms gathered
  FrameWith(0);  // 40
  FrameWith(0);  // 60
  EXPECT_TRUE(NewBatches().empty());
  FrameWith(25);  // over 50 before this frame: everything goes
  std::vector<Batch> batches = NewBatches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].timeStamp, 0);
  EXPECT_EQ(batches[0].xs, Range(0, 10));
  EXPECT_EQ(batches[1].timeStamp, 10);
  EXPECT_EQ(batches[1].xs, Range(10, 10));
  EXPECT_EQ(batches[2].timeStamp, 20);
  EXPECT_EQ(batches[2].xs, Range(20, 5));
  EXPECT_EQ(handler_->numberOfAccelsSent(), 25);

  // The sample's three numbers as read, floats widened.
  JSONPtr sample = link().sent.back()->GetField("root")->GetFieldAsArray("accelData")[0];
  EXPECT_EQ(LightJSON::JSON::Stringify(sample), "[20,1,-0.5]");
}

TEST_F(MotionTest, AFrameWithNothingToSendKeepsTheTimeGatheredUntilAReadingComes) {
  link().ReceiveText(kEnable);
  FrameWith(2);   // 20 ms, queued
  FrameWith(0);   // 40
  FrameWith(0);   // 60
  FrameWith(0);   // sends the two, starts again from 0
  ASSERT_EQ(NewBatches().size(), 1u);
  FrameWith(0);   // 20
  FrameWith(0);   // 40
  FrameWith(0);   // 60
  FrameWith(0);   // over 50, nothing queued: nothing sent, the time stays
  FrameWith(0);
  EXPECT_TRUE(NewBatches().empty());
  FrameWith(1, 7);  // sent in the frame that collects it
  std::vector<Batch> batches = NewBatches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].timeStamp, 2);
  EXPECT_EQ(batches[0].xs, (std::vector<float>{7}));
}

// The time gathered must be more than 50 ms: exactly 50 waits one frame more.
TEST_F(MotionTest, TimeGatheredExactlyAtTheThresholdDoesNotSendYet) {
  engine_->clock().targetFrameRate = 40;  // 25 ms frames, exact in binary
  link().ReceiveText(kEnable);
  FrameWith(1);  // 25 ms gathered
  FrameWith(0);  // 50
  FrameWith(0);  // exactly 50 before this frame: not yet; 75
  EXPECT_TRUE(NewBatches().empty());
  FrameWith(0);  // over 50: sent
  EXPECT_EQ(NewBatches().size(), 1u);
}

TEST_F(MotionTest, StopAndStartNumberAgainFromZeroAndKeepTheQueue) {
  link().ReceiveText(kEnable);
  for (int i = 0; i < 4; ++i) FrameWith(5, static_cast<float>(i * 5));
  ASSERT_EQ(NewBatches().size(), 2u);  // 20 queued by the sending frame, sent as two tens
  FrameWith(3, 100);                   // queued, not yet sent
  link().ReceiveText(kDisable);
  FrameWith(4, 200);  // not collected: the stream is off
  EXPECT_FALSE(handler_->isStreaming());
  EXPECT_EQ(handler_->queuedSamples(), 3u);
  link().ReceiveText(kEnable);
  FrameWith(2, 300);
  FrameWith(0);
  FrameWith(0);
  std::vector<Batch> batches = NewBatches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].timeStamp, 0);
  EXPECT_EQ(batches[0].xs, (std::vector<float>{100, 101, 102, 300, 301}));
}

TEST_F(MotionTest, TheStreamStopsWhenTheConsoleLinkEnds) {
  link().ReceiveText(kEnable);
  FrameWith(1);
  EXPECT_TRUE(handler_->isStreaming());
  link().Close(1006);
  FrameWith(1);
  EXPECT_FALSE(handler_->isStreaming());
}

TEST_F(MotionTest, NothingIsCollectedBeforeTheGameAsks) {
  for (int i = 0; i < 10; ++i) FrameWith(3);
  EXPECT_EQ(handler_->queuedSamples(), 0u);
  EXPECT_TRUE(NewBatches().empty());
}

TEST_F(MotionTest, TheHelloAnnouncesTheAccelerometersRange) {
  platform::SetAccelerometer(std::make_shared<FakeAccelerometer>(19.6133f));
  EXPECT_EQ(AccelerometerHandler::accelMaxRange(), 19.6133f);
  Connect();
  link().Open();
  Step();
  EXPECT_NE(link().SentTexts()[0].find(R"("accelMaxRange":19.6133003234863)"), std::string::npos)
      << link().SentTexts()[0];
  platform::SetAccelerometer(nullptr);
  EXPECT_EQ(AccelerometerHandler::accelMaxRange(), 4.0f);  // the desktop default
}

TEST(AccelerometerHandlerStandalone, WithoutASessionItSaysSoAndStaysOff) {
  testing::SessionEnvironment environment;
  log::LogCapture log;
  Engine engine;
  HeadlessDriver driver(engine);
  auto* handler = engine.CreateElement("Motion")->AddComponent<AccelerometerHandler>();
  driver.Step();
  EXPECT_TRUE(log.Has(log::Level::Error, "[AccelerometerHandler] Start - No console session: motion will not be streamed"));
  EXPECT_FALSE(handler->isStreaming());
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// The stream reads the sensor every frame; off, neither the handler nor the
// session's batch judgement needs one.
TEST_F(MotionTest, OnlyAStreamKeepsTheFramesComing) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  EXPECT_EQ(handler_->IdleSeconds(), kNever);
  EXPECT_GT(session().IdleSeconds(), 1) << "connected: the next link report";

  link().ReceiveText(kEnable);
  FrameWith(0);
  EXPECT_EQ(handler_->IdleSeconds(), 0);
  EXPECT_GT(session().IdleSeconds(), 0);
  EXPECT_LE(session().IdleSeconds(), 0.5) << "a batch must leave within 0.5 s";

  // Stopped after the session's frame step: the session has yet to see it.
  handler_->StopAccelerometer();
  EXPECT_EQ(handler_->IdleSeconds(), kNever);
  EXPECT_EQ(session().IdleSeconds(), 0);
  FrameWith(0);
  EXPECT_GT(session().IdleSeconds(), 1);

  link().ReceiveText(kEnable);
  FrameWith(0);
  link().ReceiveText(kDisable);
  FrameWith(0);
  EXPECT_EQ(handler_->IdleSeconds(), kNever);
}

}  // namespace
}  // namespace kx
