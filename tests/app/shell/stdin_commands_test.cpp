// The stdin reader: lines cut at "\n" (with "\r\n" accepted), a last line
// without its newline, overlong lines and a full queue dropped and counted.
#include "app/shell/stdin_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "testing/counting_waker.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"

namespace kx::shell {
namespace {

// Everything the reader takes from `input`, written in one go and closed.
std::vector<std::string> ReadAll(const std::string& input, StdinCommandSettings settings, size_t* dropped = nullptr) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  settings.fd = fds[0];
  std::vector<std::string> lines;
  {
    LineReader reader(settings);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    // The reader stops at the end of input; its lines stay to be taken.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string line;
    while (!reader.finished() && std::chrono::steady_clock::now() < deadline) {
      while (reader.TryTake(line)) lines.push_back(line);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(reader.finished());
    while (reader.TryTake(line)) lines.push_back(line);
    if (dropped) *dropped = reader.droppedLines();
  }
  close(fds[0]);
  return lines;
}

TEST(LineReaderTest, CutsLinesAndKeepsTheLastOneWithoutItsNewline) {
  EXPECT_EQ(ReadAll("{\"a\":1}\r\n\n{\"b\":2}\n{\"c\":3}", {}),
            (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}));
}

TEST(LineReaderTest, AnOverlongLineIsDroppedWholeAndTheNextOneStillComes) {
  StdinCommandSettings settings;
  settings.maxLineBytes = 16;
  size_t dropped = 0;
  const std::string input = std::string(10000, 'x') + "\n{\"ok\":true}\n";
  EXPECT_EQ(ReadAll(input, settings, &dropped), (std::vector<std::string>{"{\"ok\":true}"}));
  EXPECT_EQ(dropped, 1u);
}

TEST(LineReaderTest, LinesBeyondTheQueueAreDroppedAndCounted) {
  StdinCommandSettings settings;
  settings.maxQueuedLines = 2;
  size_t dropped = 0;
  // Nobody takes lines while they arrive: only the first two fit.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  settings.fd = fds[0];
  {
    LineReader reader(settings);
    const std::string input = "1\n2\n3\n4\n";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reader.finished() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    dropped = reader.droppedLines();
    std::string line;
    std::vector<std::string> lines;
    while (reader.TryTake(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2"}));
  }
  close(fds[0]);
  EXPECT_EQ(dropped, 2u);
}

// A typed line, and an overlong one that is dropped, each wake the sleeping
// frame loop, and the component asks for frames until it has handled them.
TEST(StdinCommandsTest, EachLineWakesTheFrameLoopAndIsHandledInTheNextFrame) {
  log::LogCapture logs;
  Engine engine;
  HeadlessDriver driver(engine);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StdinCommandSettings settings;
  settings.fd = fds[0];
  settings.maxLineBytes = 64;
  auto* commands = engine.CreateElement("Stdin")->AddComponent<StdinCommands>(settings, nullptr);
  driver.Step();
  EXPECT_EQ(commands->IdleSeconds(), std::numeric_limits<double>::infinity());
  kx::testing::CountingWaker waker;
  struct Case {
    std::string input;
    const char* logged;
  };
  const Case cases[] = {
      {"tap okButton\n", "no script player here"},
      {std::string(100, 'x') + "\n", "1 input line(s) dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    const int before = kx::testing::CountingWaker::wakes();
    ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    ASSERT_TRUE(kx::testing::CountingWaker::WokenSince(before));
    EXPECT_FALSE(logs.Contains(c.logged));
    EXPECT_EQ(commands->IdleSeconds(), 0);
    driver.Step();
    EXPECT_TRUE(logs.Contains(c.logged));
    EXPECT_EQ(commands->IdleSeconds(), std::numeric_limits<double>::infinity());
  }
  close(fds[1]);
  Element::Destroy(commands->element());
  driver.Step();
  close(fds[0]);
}

}  // namespace
}  // namespace kx::shell
