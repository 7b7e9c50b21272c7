#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// Text from outside (a console's message, a service's answer) cannot break
// a line of the log file or reach a terminal as control bytes.
TEST(LogTest, ControlCharactersAreWrittenEscapedOnOneLine) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kx_log_test_" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(file);
  SetStderrEnabled(false);
  SetFile(file.string());
  LogCapture capture;
  Info(std::string("a\r\nforged line\x1b[2J\tb\0c", 22));
  SetFile("");
  SetStderrEnabled(true);

  std::ifstream in(file, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
  EXPECT_NE(written.find(R"( I a\r\nforged line\u001b[2J\tb\u0000c)"), std::string::npos) << written;
  // Captures keep the text as it was given.
  EXPECT_EQ(capture.Lines().at(0).text, std::string("a\r\nforged line\x1b[2J\tb\0c", 22));
}

}  // namespace
}  // namespace kx::log
