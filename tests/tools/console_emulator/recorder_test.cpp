// The recorder fed directly: the numbering check of accelerometer batches
// across starts and stops, the motion score, and the summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_emulator/recorder.h"
#include "json/json.h"

namespace kx::console_emulator {
namespace {

using Ms = std::chrono::milliseconds;

// The time stamp is the number of the first sample, not a time. Batch(10, 2) carries samples 10
// and 11, with x values 0 and 0.1 so that neighbours differ.
std::string Batch(double timeStamp, int samples, double x = 0) {
  std::string data;
  for (int i = 0; i < samples; ++i) {
    data += (i ? "," : "") + std::string("[") + std::to_string(x + i * 0.1) + ",0,1]";
  }
  return R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":)" + std::to_string(timeStamp) +
         R"(,"accelData":[)" + data + "]}}";
}

// One event of a motion script; time in milliseconds from the start.
struct Event {
  // Start and Stop use only atMs; the time stamp and sample count matter for Send alone.
  enum Kind { Start, Stop, Send } kind;
  int atMs;
  double timeStamp = 0;
  int samples = 0;
};

struct ContinuityCase {
  const char* name;
  std::vector<Event> events;
  bool continuous;
  int breaks;
  int unrequested;
};

// Each batch must start where the last one ended: 10 samples from 0 make the next time stamp 10,
// and 10 more make it 20. A start that follows a stop begins again at 0.
TEST(RecorderContinuity, TimeStampsMustFollowTheSamplesSent) {
  // A break is counted once and the numbering picked up from there. In the gap case, 4 samples
  // from 0 call for 4 but 5 arrives, which is one break; 5 plus 4 is 9, so the third batch fits
  // again.
  const ContinuityCase cases[] = {
      {"steady stream",
       {{Event::Start, 0}, {Event::Send, 50, 0, 10}, {Event::Send, 100, 10, 10}, {Event::Send, 150, 20, 5}},
       true, 0, 0},
      {"first batch not 0", {{Event::Start, 0}, {Event::Send, 50, 3, 2}, {Event::Send, 100, 5, 2}}, false, 1, 0},
      {"gap in numbering",
       {{Event::Start, 0}, {Event::Send, 50, 0, 4}, {Event::Send, 100, 5, 4}, {Event::Send, 150, 9, 1}},
       false, 1, 0},
      {"numbering repeats", {{Event::Start, 0}, {Event::Send, 50, 0, 4}, {Event::Send, 100, 0, 4}}, false, 1, 0},
      {"reset after stop and start",
       {{Event::Start, 0}, {Event::Send, 50, 0, 10}, {Event::Stop, 60}, {Event::Start, 2000}, {Event::Send, 2050, 0, 3},
        {Event::Send, 2100, 3, 3}},
       true, 0, 0},
      {"no reset after a start",
       {{Event::Start, 0}, {Event::Send, 50, 0, 10}, {Event::Stop, 60}, {Event::Start, 2000}, {Event::Send, 2050, 10, 3}},
       false, 1, 0},
      {"batch in flight after the stop, then a fresh stream",
       {{Event::Start, 0}, {Event::Send, 50, 0, 10}, {Event::Stop, 60}, {Event::Send, 80, 10, 2}, {Event::Start, 100},
        {Event::Send, 120, 12, 1}, {Event::Send, 150, 0, 4}, {Event::Send, 200, 4, 4}},
       true, 0, 0},
      {"batches long after the stop", {{Event::Start, 0}, {Event::Send, 50, 0, 2}, {Event::Stop, 60},
                                      {Event::Send, 2000, 2, 2}, {Event::Send, 2050, 4, 2}},
       true, 0, 2},
      {"batches never asked for", {{Event::Send, 50, 0, 2}}, true, 0, 1},
  };
  for (const ContinuityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases lie well to either side of this 500 ms. A batch 20 ms after the stop is taken as
    // still in flight, while those 1940 ms or more after it count as unrequested.
    Recorder recorder(Ms(500));
    Clock::time_point t0 = Clock::now();
    int phone = recorder.AddPhone(1, "peer", "proto", {}, t0);
    for (const Event& e : c.events) {
      // Times are computed from t0 and passed in, so a script spanning seconds runs without
      // sleeping.
      Clock::time_point at = t0 + Ms(e.atMs);
      if (e.kind == Event::Start) recorder.OnMotionStart(phone, at);
      if (e.kind == Event::Stop) recorder.OnMotionStop(phone, at);
      if (e.kind == Event::Send) {
        EXPECT_EQ(recorder.OnText(phone, Batch(e.timeStamp, e.samples), at).className, "KX_PhoneScoringData");
      }
    }
    // Taken at 5000 ms, later than the last event of each script.
    PhoneSummary s = recorder.Snapshot(t0 + Ms(5000)).phones.at(0);
    EXPECT_EQ(s.timeStampContinuous, c.continuous);
    EXPECT_EQ(s.continuityBreaks, c.breaks);
    EXPECT_EQ(s.unrequestedBatches, c.unrequested);
    // Breaks and unrequested batches are about order and timing; the batches themselves are well
    // formed and must not count as bad.
    EXPECT_EQ(s.badBatches, 0);
  }
}

TEST(RecorderBatches, WrongShapesAreCountedApart) {
  // The first four spoil the time stamp: negative, fractional, a string, missing. The rest spoil
  // the samples: none at all, more than the ten accepted below, two axes, a string as an axis, and
  // numbers not grouped into samples.
  const char* bad[] = {
      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":-1,"accelData":[[0,0,1]]}})",
      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":1.5,"accelData":[[0,0,1]]}})",
      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":"0","accelData":[[0,0,1]]}})",
      R"({"root":{"__class":"KX_PhoneScoringData","accelData":[[0,0,1]]}})",
      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":0,"accelData":[]}})",
      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":0,"accelData":[[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1],[0,0,1]]}})",
      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":0,"accelData":[[0,0]]}})",
      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":0,"accelData":[[0,"0",1]]}})",
      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":0,"accelData":[0,0,1]}})",
  };
  Recorder recorder;
  Clock::time_point t0 = Clock::now();
  int phone = recorder.AddPhone(1, "peer", "proto", {}, t0);
  recorder.OnMotionStart(phone, t0);
  for (const char* text : bad) recorder.OnText(phone, text, t0);
  // The valid batch comes last and starts at 0, so it is continuous only if none of the bad ones
  // moved the expected number. Its ten samples are also the longest list used here that must be
  // accepted.
  recorder.OnText(phone, Batch(0, 10), t0);
  PhoneSummary s = recorder.Snapshot(t0).phones.at(0);
  // Taken from the array's size, so a new bad shape needs no change here.
  EXPECT_EQ(s.badBatches, static_cast<int>(std::size(bad)));
  EXPECT_EQ(s.batches, 1);
  EXPECT_EQ(s.samples, 10);
  EXPECT_TRUE(s.timeStampContinuous) << "bad batches do not move the numbering";
}

TEST(RecorderScore, StillnessScoresLowAndMovementHigher) {
  EXPECT_EQ(MotionScore(0), 0);
  // A negative variation is treated like none.
  EXPECT_EQ(MotionScore(-3), 0);
  EXPECT_LT(MotionScore(0.5), MotionScore(4));
  EXPECT_LT(MotionScore(4), MotionScore(20));
  // Pins one point in the middle of the curve; the huge value below shows that the score stops at
  // 100.
  EXPECT_EQ(MotionScore(4), 63);
  EXPECT_EQ(MotionScore(1e9), 100);

  // A phone swinging 2 g back and forth every sample for one second of
  // batches, against one at rest.
  auto scoreOf = [](double swing) {
    // Each call has its own recorder, so the two swings cannot affect each other. The summary is
    // returned as a copy and outlives it.
    Recorder recorder;
    Clock::time_point t0 = Clock::now();
    int phone = recorder.AddPhone(1, "peer", "proto", {}, t0);
    recorder.OnMotionStart(phone, t0);
    for (int b = 0; b < 20; ++b) {
      std::string data;
      // b * 3 + i numbers the samples through all batches, and odd ones get the swing. Neighbours
      // therefore differ by the full swing across batch borders too: sample 2 is 0 and sample 3,
      // first of the next batch, is the swing.
      for (int i = 0; i < 3; ++i) data += std::string(i ? "," : "") + "[" + ((b * 3 + i) % 2 ? std::to_string(swing) : "0") + ",0,1]";
      recorder.OnText(phone,
                      R"({"root":{"__class":"KX_PhoneScoringData","timeStamp":)" + std::to_string(b * 3) +
                          R"(,"accelData":[)" + data + "]}}",
                      t0 + Ms(50 * b));
    }
    return recorder.Snapshot(t0 + Ms(2000)).phones.at(0);
  };
  PhoneSummary still = scoreOf(0);
  PhoneSummary lively = scoreOf(2);
  // The samples at rest still read 1 on the third axis, so a constant value must not count as
  // motion.
  EXPECT_EQ(still.motionScore, 0);
  EXPECT_NEAR(lively.motionSeconds, 1.0, 1e-6);  // 19 gaps of 50 ms plus one batch period
  // 60 samples have 59 steps between them, each of size 2, which makes 118 over the one second.
  EXPECT_NEAR(lively.motionVariationPerSecond, 59 * 2.0, 1e-6);
  EXPECT_EQ(lively.motionScore, 100);
  // 60 samples over that second, whatever the hello announced.
  EXPECT_NEAR(MeasuredRateHz(lively), 60.0, 1e-6);
  // A summary without batches has zero motion time, and the rate must still come out as 0.
  EXPECT_EQ(MeasuredRateHz(PhoneSummary{}), 0.0) << "no batches, no rate";
}

TEST(RecorderSummary, JsonAndTextCarryWhatWasSeen) {
  Recorder recorder;
  Clock::time_point t0 = Clock::now();
  recorder.SetStart(t0);
  // The 2 is the phoneID shown in the output; the returned number is the recorder's own handle,
  // which the calls below pass back.
  int phone = recorder.AddPhone(2, "127.0.0.1:5000", "v1.x", {"v1.x"}, t0);
  recorder.OnText(phone, R"({"root":{"__class":"KX_PhoneDataCmdHandshakeHello","clientVersion":"0.1","accelAcquisitionFreqHz":0,"accelAcquisitionLatency":40,"accelMaxRange":4}})", t0);
  recorder.OnContinueSent(phone, LightJSON::JSON::Number(2));
  recorder.OnText(phone, R"({"root":{"__class":"KX_PhoneDataCmdSync","phoneID":2}})", t0);
  // Two commands of the same class, so the test can tell the count per class from the list that
  // keeps each message.
  recorder.OnText(phone, R"({"root":{"__class":"ChangeRow_PhoneCommandData","rowIndex":1}})", t0);
  recorder.OnText(phone, R"({"root":{"__class":"ChangeRow_PhoneCommandData","rowIndex":2}})", t0);
  recorder.OnHandshake(phone, "completed");
  recorder.OnStep(phone, "handshake", "completed");
  // The leading true marks the phone as the side that closed, which the text summary puts into
  // words.
  recorder.OnClosed(phone, CloseInfo{true, 1001, "CLOSE_GOING_AWAY", ""}, t0 + Ms(1500));
  recorder.OnRefusedFull();
  recorder.OnDiscoveryDatagram(true);
  recorder.OnDiscoveryAnswers(3);
  recorder.SetEndReason("the time limit");
  // The first reason must win, as the check on endReason shows.
  recorder.SetEndReason("later reasons do not replace the first");

  RunSummary run = recorder.Snapshot(t0 + Ms(2000));
  // Written out and parsed again, so the checks run on the JSON text a reader would get and not on
  // the tree in memory.
  LightJSON::JSONPtr json = LightJSON::JSON::Parse(LightJSON::JSON::Stringify(SummaryJson(run)));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->GetFieldAsString("endReason"), "the time limit");
  EXPECT_EQ(json->GetFieldAsNumber("refusedFull"), 1);
  EXPECT_EQ(json->GetFieldAsObject("discovery")->GetFieldAsNumber("answers"), 3);
  LightJSON::JSONList phones = json->GetFieldAsArray("phones");
  // Fatal on purpose, because the next line indexes the list.
  ASSERT_EQ(phones.size(), 1u);
  const LightJSON::JSONPtr& p = phones[0];
  EXPECT_EQ(p->GetFieldAsNumber("phoneID"), 2);
  EXPECT_EQ(p->GetFieldAsString("handshake"), "completed");
  EXPECT_EQ(p->GetFieldAsObject("messageCounts")->GetFieldAsNumber("ChangeRow_PhoneCommandData"), 2);
  EXPECT_EQ(p->GetFieldAsArray("commands").size(), 2u);
  // Commands are kept whole, root included, and in order of arrival: the second has rowIndex 2.
  EXPECT_EQ(p->GetFieldAsArray("commands")[1]->GetFieldAsObject("root")->GetFieldAsNumber("rowIndex"), 2);
  EXPECT_EQ(p->GetFieldAsArray("faults").size(), 0u);
  EXPECT_EQ(p->GetFieldAsObject("close")->GetFieldAsNumber("code"), 1001);
  // Runs from the connection at 0 to the close at 1500 ms, not to the snapshot at 2000 ms.
  EXPECT_NEAR(p->GetFieldAsNumber("seconds"), 1.5, 1e-6);

  std::string text = SummaryText(run);
  // Looks for fragments rather than the full text, so the layout may change. The measured rate is
  // 0 because this phone sent no batches.
  for (const char* fragment : {"ended by the time limit", "phoneID 2", "ChangeRow_PhoneCommandData x2",
                               "announced freq 0 Hz", "measured rate 0 Hz",
                               "closed by the phone: 1001 \"CLOSE_GOING_AWAY\"", "1 refused (no free slot, 4004)"}) {
    EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
  }
}

}  // namespace
}  // namespace kx::console_emulator
