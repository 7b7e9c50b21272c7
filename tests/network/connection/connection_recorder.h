// Records what a message connection raises, from whichever thread raises it,
// and lets a test wait for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "network/message_connection/msg_connection.h"

namespace kx::testing {

// Gathers the events of a message connection in one shared Seen record. Attach subscribes handlers
// that all go through Record, which changes the record under the mutex and then wakes the waiters.
// The Wait methods test their condition against that record, and Snapshot copies it out for checks
// without the lock. Attach has to come before the connection starts, since events raised earlier
// are not recorded.
class ConnectionRecorder {
 public:
  struct Seen {
    int opens = 0;
    std::vector<CloseEventArgs> closes;
    std::vector<LightJSON::JSONPtr> messages;
    std::vector<PunchEventArgs> punches;
    // Senders and threads gain one entry per event of whatever kind, so equal indexes in these two
    // describe the same event.
    std::vector<MsgConnection*> senders;
    std::vector<std::thread::id> threads;
  };

  // Subscribes to the four events. `onPunch` runs on the connecting thread
  // right after the punch is recorded.
  void Attach(MsgConnection& connection, std::function<void(const PunchEventArgs&)> onPunch = nullptr) {
    // Set before subscribing, because the punch handler reads it without the lock.
    onPunch_ = std::move(onPunch);
    subscriptions_.push_back(connection.OnOpen.Subscribe([this](MsgConnection& sender) {
      Record(sender, [](Seen& s) { ++s.opens; });
    }));
    subscriptions_.push_back(connection.OnClose.Subscribe([this](MsgConnection& sender, const CloseEventArgs& args) {
      Record(sender, [&](Seen& s) { s.closes.push_back(args); });
    }));
    subscriptions_.push_back(connection.OnMessage.Subscribe(
        [this](MsgConnection& sender, const JSONMessageEventArgs& args) {
          Record(sender, [&](Seen& s) { s.messages.push_back(args.Data); });
        }));
    subscriptions_.push_back(connection.OnPunch.Subscribe([this](MsgConnection& sender, const PunchEventArgs& args) {
      Record(sender, [&](Seen& s) { s.punches.push_back(args); });
      // Runs after Record has released the mutex, so the callback may itself call Snapshot or
      // WaitFor.
      if (onPunch_) onPunch_(args);
    }));
  }

  Seen Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  bool WaitFor(const std::function<bool(const Seen&)>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition runs with the mutex held, so it must not call Snapshot. On timeout the result
    // is its last value.
    return changed_.wait_for(lock, limit, [&] { return condition(seen_); });
  }
  bool WaitForOpen() const {
    // A close also ends the wait, so a failed connection is reported at once. A second open makes
    // the result false.
    return WaitFor([](const Seen& s) { return s.opens > 0 || !s.closes.empty(); }) && Snapshot().opens == 1;
  }
  bool WaitForClose(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    return WaitFor([](const Seen& s) { return !s.closes.empty(); }, limit);
  }
  bool WaitForMessages(size_t n) const {
    return WaitFor([n](const Seen& s) { return s.messages.size() >= n; });
  }

 private:
  void Record(MsgConnection& sender, const std::function<void(Seen&)>& change) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      change(seen_);
      seen_.senders.push_back(&sender);
      seen_.threads.push_back(std::this_thread::get_id());
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Seen seen_;
  std::function<void(const PunchEventArgs&)> onPunch_;
  // Declared last and so destroyed first, while the state the handlers use still exists.
  std::vector<Subscription> subscriptions_;
};

}  // namespace kx::testing
