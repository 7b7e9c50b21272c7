/*
 * Turns lines read from a file descriptor into console commands or script steps. LineReader's
 * thread polls the descriptor, cuts the bytes into lines and queues them under a mutex;
 * StdinCommands empties the queue in Update and passes each line to the session or the script
 * player. The two threads share that queue, a flag telling whether it holds anything, and a count
 * of dropped lines. The reader wakes the frame thread after each change, because IdleSeconds
 * otherwise allows it to sleep without limit.
 */
#include "app/shell/stdin_commands.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "app/shell/player_script.h"
#include "app/shell/script_player.h"
#include "json/json.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/frame_wake.h"
#include "platform/log/log.h"

namespace kx::shell {

LineReader::LineReader(StdinCommandSettings settings) : settings_(settings) {
  thread_ = std::thread([this] { Run(); });
}

LineReader::~LineReader() {
  // The thread looks at this flag between polls, so the join takes about one poll timeout (100 ms)
  // at most when no input arrives.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

bool LineReader::TryTake(std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (lines_.empty()) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  // Updated while the lock is held, as in Push, so the flag cannot end up disagreeing with the
  // queue when both threads change it.
  hasLines_.store(!lines_.empty(), std::memory_order_release);
  return true;
}

void LineReader::Drop() {
  dropped_.fetch_add(1);
  WakeFrameThread();
}

void LineReader::Push(std::string line) {
  // Input with "\r\n" line ends leaves the "\r" behind. A line that is empty after this is
  // ignored: it is neither queued nor counted as dropped.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return;
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.size() < settings_.maxQueuedLines) {
      lines_.push_back(std::move(line));
      hasLines_.store(true, std::memory_order_release);
      queued = true;
    }
  }
  // The frame thread is woken after the lock is released, so it does not wake up just to wait for
  // the mutex.
  if (queued) {
    WakeFrameThread();
  } else {
    Drop();
  }
}

void LineReader::Run() {
  // Sets finished_ on every way out of Run, including the early return on a poll error. As a local
  // of the whole function it is destroyed after the last Push, so finished() cannot be true while
  // a line is still to be queued.
  struct Finish {
    std::atomic<bool>& flag;
    ~Finish() { flag.store(true); }
  } finish{finished_};
  std::string pending;
  bool skipping = false;  // inside an overlong line
  char buffer[4096];
  while (!stop_.load()) {
    // Polled, so that the destructor never waits on a blocked read.
    pollfd p{settings_.fd, POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    if (ready == 0) continue;
    const ssize_t n = read(settings_.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (!skipping) Push(std::move(pending));
        // Also needed after the move above, which leaves the string in an unspecified state.
        pending.clear();
        skipping = false;
      } else if (!skipping) {
        pending.push_back(c);
        // A line of exactly maxLineBytes is accepted. With the default of 1048576, byte 1048577
        // drops the line, once, and the rest is skipped up to the newline.
        if (pending.size() > settings_.maxLineBytes) {
          Drop();
          pending.clear();
          skipping = true;
        }
      }
    }
  }
  // A last line without its newline still counts.
  if (!skipping) Push(std::move(pending));
}

StdinCommands::StdinCommands(StdinCommandSettings settings, ScriptPlayer* player)
    : settings_(settings), player_(player) {}

// Reading starts here and not in the constructor, so no input is consumed before the component is
// awake.
void StdinCommands::Awake() { reader_ = std::make_unique<LineReader>(settings_); }

void StdinCommands::Handle(const std::string& line) {
  ++lineNumber_;
  const std::string shown = line.substr(0, 200);
  const std::string where = "[StdinCommands] Update - Line " + std::to_string(lineNumber_) + ": ";
  // Spaces and tabs before the "{" are allowed, so an indented command is still taken for a
  // command.
  if (!line.empty() && line.find_first_not_of(" \t") != std::string::npos &&
      line[line.find_first_not_of(" \t")] == '{') {
    std::string error;
    LightJSON::JSONPtr command = ParseConsoleCommand(line, error);
    if (!command) {
      ++refused_;
      log::Error(where + "not sent (" + error + "): " + shown);
      return;
    }
    ConsoleNetworkManager* session = ConsoleNetworkManager::Instance;
    // A well-formed command without a session is dropped with a warning and counts neither as sent
    // nor as refused.
    if (!session || session->connectionState() == ConnectionState::Disconnected) {
      log::Warning(where + "no console session, command dropped: " + shown);
      return;
    }
    session->Send(command);
    ++sent_;
    return;
  }
  std::optional<ScriptStep> step;
  std::string error;
  if (!ParseScriptLine(line, "stdin", lineNumber_, step, error)) {
    ++refused_;
    log::Error(where + error + ": " + shown);
    return;
  }
  // The line parsed without yielding a step, so there is nothing to play and nothing to refuse.
  if (!step) return;
  if (!player_) {
    ++refused_;
    log::Error(where + "no script player here, step dropped: " + shown);
    return;
  }
  player_->Enqueue(std::move(*step), /*fromFile=*/false);
}

double StdinCommands::IdleSeconds() const {
  // Unreported drops count as work too; otherwise an overlong line with nothing queued behind it
  // would not be logged until some other wake-up.
  const bool due = reader_ && (reader_->hasLines() || reader_->droppedLines() != reportedDrops_);
  return due ? 0.0 : std::numeric_limits<double>::infinity();
}

void StdinCommands::Update() {
  if (!reader_) return;
  std::string line;
  while (reader_->TryTake(line)) Handle(line);
  // Read once into a local, so a drop that happens during the logging is left for the next Update.
  // With 5 drops in total and 3 reported, 2 are logged.
  const size_t drops = reader_->droppedLines();
  if (drops != reportedDrops_) {
    log::Error("[StdinCommands] Update - " + std::to_string(drops - reportedDrops_) +
               " input line(s) dropped (too long, or too many waiting)");
    reportedDrops_ = drops;
  }
}

// Destroying the reader joins its thread.
void StdinCommands::OnDestroy() { reader_.reset(); }

}  // namespace kx::shell
