// Lines typed on standard input. A line starting with "{" is a command for
// the console, {"root":{"__class":...}}, sent through the session as it is;
// any other line is a step of the player's script (player_script.h), handed
// to the script player. A reader thread only queues the lines; the
// component takes them on the frame thread. A command that is not such an
// object, a step that is not one, and an overlong line are refused with a
// log line and dropped.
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
// or when destroyed. Each line it queues or drops wakes the frame thread.
class LineReader {
 public:
  explicit LineReader(StdinCommandSettings settings = {});
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next complete line, if any (frame thread).
  bool TryTake(std::string& line);
  // Lines are waiting (any thread; no lock).
  bool hasLines() const { return hasLines_.load(std::memory_order_acquire); }
  size_t droppedLines() const { return dropped_.load(); }
  // The input has ended (or failed); every line is queued or dropped.
  bool finished() const { return finished_.load(); }

 private:
  void Run();
  void Push(std::string line);
  void Drop();

  StdinCommandSettings settings_;
  std::mutex mutex_;
  std::deque<std::string> lines_;
  std::atomic<bool> hasLines_{false};
  std::atomic<bool> stop_{false};
  std::atomic<size_t> dropped_{0};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

class ScriptPlayer;

class StdinCommands : public Component {
 public:
  // `player` (null: steps are refused) outlives the component.
  explicit StdinCommands(StdinCommandSettings settings = {}, ScriptPlayer* player = nullptr);

  int sentCommands() const { return sent_; }
  int refusedLines() const { return refused_; }

  // Lines come from the reader thread, which wakes the frame loop.
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  StdinCommandSettings settings_;
  void Handle(const std::string& line);

  ScriptPlayer* player_;
  std::unique_ptr<LineReader> reader_;
  int lineNumber_ = 0;
  int sent_ = 0;
  int refused_ = 0;
  size_t reportedDrops_ = 0;
};

}  // namespace kx::shell
