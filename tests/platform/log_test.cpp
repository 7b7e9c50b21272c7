#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/log/log.h"

namespace kx::log {
namespace {

TEST(LogTest, CaptureSeesLinesWithLevelsFromEveryThread) {
  SetStderrEnabled(false);
  LogCapture capture;
  Info("[Sample] Run - one");
  Warning("two");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      for (int j = 0; j < 100; ++j) Error("from a worker");
    });
  for (auto& t : threads) t.join();
  SetStderrEnabled(true);

  EXPECT_TRUE(capture.Has(Level::Info, "[Sample] Run - one"));
  EXPECT_TRUE(capture.Has(Level::Warning, "two"));
  EXPECT_FALSE(capture.Has(Level::Info, "two"));
  EXPECT_EQ(capture.Count("from a worker"), 400u);
}

}  // namespace
}  // namespace kx::log
