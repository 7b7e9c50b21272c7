// The link judgement at its thresholds: heartbeat silence past its due
// time, a slow answer, late motion batches, and the batch rate of a span.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "network/session/link_quality.h"

namespace kx {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Case {
  std::string name;
  // An answer this long after the opening (< 0: none), taking `rttMs`.
  int answerAtMs;
  double rttMs;
  // Motion streams from frame time 0, the last batch at `lastBatch` (< 0: none).
  bool streaming;
  double lastBatch;
  // Judged this long after the opening, at frame time `frameTime`.
  int judgedAtMs;
  double frameTime;
  LinkQuality expected;
};

TEST(LinkMonitorTest, JudgesFromHeartbeatsAndBatches) {
  LinkQualitySettings settings;  // weak above 250 ms, lost 3 s past due, batches late after 0.5 s
  const std::vector<Case> cases = {
      {"fresh connection", -1, 0, false, -1, 10, 0, LinkQuality::Good},
      {"first answer not yet due", -1, 0, false, -1, 7900, 0, LinkQuality::Good},
      {"first answer 3 s overdue", -1, 0, false, -1, 8100, 0, LinkQuality::Lost},
      {"answered, next one not yet overdue", 5000, 2, false, -1, 12900, 0, LinkQuality::Good},
      {"answered, next one 3 s overdue", 5000, 2, false, -1, 13100, 0, LinkQuality::Lost},
      {"answer at the weak limit", 5000, 250, false, -1, 6000, 0, LinkQuality::Good},
      {"slow answer", 5000, 251, false, -1, 6000, 0, LinkQuality::Weak},
      {"streaming, batch just now", 5000, 2, true, 9.9, 6000, 10.0, LinkQuality::Good},
      {"streaming, batches late", 5000, 2, true, 9.4, 6000, 10.0, LinkQuality::Weak},
      {"stream started, first batch still due", 5000, 2, true, -1, 6000, 0.4, LinkQuality::Good},
      {"stream started, no batch came", 5000, 2, true, -1, 6000, 0.6, LinkQuality::Weak},
      {"not streaming, no batches needed", 5000, 2, false, -1, 6000, 100, LinkQuality::Good},
      {"silence outweighs a fast answer", 5000, 1, true, 9.9, 13100, 10.0, LinkQuality::Lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkMonitor monitor(settings, milliseconds(5000));
    const Clock::time_point opened = Clock::now();
    monitor.Opened(opened, 0);
    if (c.streaming) monitor.SetStreaming(true, 0);
    if (c.lastBatch >= 0) monitor.BatchSent(c.lastBatch);
    if (c.answerAtMs >= 0) {
      const auto rtt = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(c.rttMs));
      monitor.Answered({rtt, opened + milliseconds(c.answerAtMs)});
    }
    EXPECT_EQ(monitor.Judge(opened + milliseconds(c.judgedAtMs), c.frameTime), c.expected);
  }
}

TEST(LinkMonitorTest, ClosedIsLostAndAReopenedLinkForgetsTheOldOne) {
  LinkMonitor monitor({}, milliseconds(5000));
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(monitor.Judge(t0, 0), LinkQuality::Lost);
  monitor.Opened(t0, 0);
  monitor.Answered({milliseconds(900), t0 + milliseconds(100)});
  EXPECT_EQ(monitor.Judge(t0 + milliseconds(200), 0), LinkQuality::Weak);
  monitor.Closed();
  EXPECT_EQ(monitor.Judge(t0 + milliseconds(200), 0), LinkQuality::Lost);
  // A late answer of the old connection changes nothing.
  monitor.Answered({milliseconds(1), t0 + milliseconds(300)});
  EXPECT_EQ(monitor.roundTripMs(), 900.0);
  monitor.Opened(t0 + milliseconds(400), 1);
  EXPECT_EQ(monitor.roundTripMs(), std::nullopt);
  EXPECT_EQ(monitor.Judge(t0 + milliseconds(500), 1), LinkQuality::Good);
}

TEST(LinkMonitorTest, BatchRateIsPerSpanBetweenReports) {
  LinkQualitySettings settings;
  settings.reportSeconds = 5;
  LinkMonitor monitor(settings, milliseconds(5000));
  EXPECT_FALSE(monitor.ReportDue(100));  // nothing is reported without a connection
  monitor.Opened(Clock::now(), 10);
  for (int i = 0; i < 100; ++i) monitor.BatchSent(10 + i * 0.05);
  EXPECT_FALSE(monitor.ReportDue(14.9));
  ASSERT_TRUE(monitor.ReportDue(15));
  EXPECT_DOUBLE_EQ(monitor.TakeBatchRate(15), 20.0);
  EXPECT_FALSE(monitor.ReportDue(15));
  ASSERT_TRUE(monitor.ReportDue(20));
  EXPECT_DOUBLE_EQ(monitor.TakeBatchRate(20), 0.0);
}

// How long the frame loop may sleep before the verdict or the report can
// change: silence turns lost on the steady clock, a batch turns late and a
// report comes due on the (scaled) frame clock.
TEST(LinkMonitorTest, SaysWhenTheNextVerdictAndReportAreDue) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    bool streaming;
    double lastBatch;  // < 0: none since the stream started at frame time 0
    int judgedAtMs;    // after the opening, which has its heartbeat due at 5 s
    double frameTime;
    double timeScale;
    double verdict;
    double report;
  };
  const std::vector<Case> cases = {
      {"fresh: lost 8 s after the opening", false, -1, 0, 0, 1, 8, 5},
      {"half-way", false, -1, 4000, 2, 1, 4, 3},
      {"already lost: only an answer changes it", false, -1, 8100, 3, 1, kNever, 2},
      {"streaming: the batch turns late first", true, 0.1, 1000, 0.3, 1, 0.3, 4.7},
      {"streaming at half speed", true, 0.1, 1000, 0.3, 0.5, 0.6, 9.4},
      {"streaming, batch already late", true, -1, 1000, 0.6, 1, 7, 4.4},
      {"frame clock stopped", true, 0.1, 1000, 0.3, 0, 7, kNever},
      {"report overdue", false, -1, 1000, 6, 1, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkQualitySettings settings;
    LinkMonitor monitor(settings, milliseconds(5000));
    const Clock::time_point opened = Clock::now();
    monitor.Opened(opened, 0);
    if (c.streaming) monitor.SetStreaming(true, 0);
    if (c.lastBatch >= 0) monitor.BatchSent(c.lastBatch);
    const double verdict = monitor.SecondsToNextJudgement(opened + milliseconds(c.judgedAtMs), c.frameTime, c.timeScale);
    const double report = monitor.SecondsToReport(c.frameTime, c.timeScale);
    if (c.verdict == kNever) {
      EXPECT_EQ(verdict, kNever);
    } else {
      EXPECT_NEAR(verdict, c.verdict, 1e-9);
    }
    if (c.report == kNever) {
      EXPECT_EQ(report, kNever);
    } else {
      EXPECT_NEAR(report, c.report, 1e-9);
    }
  }
  LinkMonitor closed(LinkQualitySettings{}, milliseconds(5000));
  EXPECT_EQ(closed.SecondsToNextJudgement(Clock::now(), 0, 1), kNever);
  EXPECT_EQ(closed.SecondsToReport(0, 1), kNever);
}

}  // namespace
}  // namespace kx
