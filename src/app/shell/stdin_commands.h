// Commands typed on standard input, one JSON document per line, sent to the
// console through the session. A reader thread only queues the lines; the
// component takes them on the frame thread, parses them and sends them.
// A line that is not a JSON object is logged and dropped; an overlong line
// is dropped whole.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine/component.h"

namespace kx::shell {

struct StdinCommandSettings {
  int fd = 0;
  // Longer lines cannot be a command; they are skipped up to their end.
  size_t maxLineBytes = 1 << 20;
  // Lines waiting for the frame thread; more are dropped (and logged).
  size_t maxQueuedLines = 256;
};

// The thread that reads the lines. Stops at end of input, on a read error,
// or when destroyed.
class LineReader {
 public:
  explicit LineReader(StdinCommandSettings settings = {});
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next complete line, if any (frame thread).
  bool TryTake(std::string& line);
  size_t droppedLines() const { return dropped_.load(); }
  // The input has ended (or failed); every line is queued or dropped.
  bool finished() const { return finished_.load(); }

 private:
  void Run();
  void Push(std::string line);

  StdinCommandSettings settings_;
  std::mutex mutex_;
  std::deque<std::string> lines_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> dropped_{0};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

class StdinCommands : public Component {
 public:
  explicit StdinCommands(StdinCommandSettings settings = {});

  int sentCommands() const { return sent_; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  StdinCommandSettings settings_;
  std::unique_ptr<LineReader> reader_;
  int sent_ = 0;
  size_t reportedDrops_ = 0;
};

}  // namespace kx::shell
