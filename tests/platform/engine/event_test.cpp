#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/event.h"
#include "platform/engine/headless_driver.h"
#include "platform/engine/recorder.h"

namespace kx {
namespace {

using ::testing::ElementsAre;

TEST(EngineEventTest, HandlersRunInSubscriptionOrderWhileTheirSubscriptionLives) {
  Event<int, const std::string&> event;
  std::vector<std::string> calls;
  Subscription a = event.Subscribe([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
  Subscription b = event.Subscribe([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
  event.Raise(1, "x");
  EXPECT_THAT(calls, ElementsAre("a1x", "b1x"));

  Subscription moved = std::move(a);  // moving keeps it
  event.Raise(2, "y");
  EXPECT_THAT(calls, ElementsAre("a1x", "b1x", "a2y", "b2y"));
  EXPECT_TRUE(moved.active());

  moved.Reset();
  EXPECT_FALSE(moved.active());
  {
    Subscription gone = std::move(b);
  }
  event.Raise(3, "z");
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_EQ(event.handlerCount(), 0u);
}

TEST(EngineEventTest, ChangesDuringARaise) {
  Event<> event;
  std::vector<std::string> calls;
  Subscription second;
  Subscription late;
  Subscription first = event.Subscribe([&] {
    calls.push_back("first");
    second.Reset();  // unsubscribed before its turn: not called
    if (!late.active()) late = event.Subscribe([&] { calls.push_back("late"); });
  });
  second = event.Subscribe([&] { calls.push_back("second"); });
  Subscription self;
  self = event.Subscribe([&] {
    calls.push_back("self");
    self.Reset();  // unsubscribing oneself while running is fine
  });
  event.Raise();
  EXPECT_THAT(calls, ElementsAre("first", "self"));  // "late" waits for the next raise
  calls.clear();
  event.Raise();
  EXPECT_THAT(calls, ElementsAre("first", "late"));
}

TEST(EngineEventTest, EventAndSubscriptionMayDieInEitherOrder) {
  Subscription outlives;
  {
    Event<> event;
    outlives = event.Subscribe([] {});
    EXPECT_TRUE(outlives.active());
  }
  EXPECT_FALSE(outlives.active());
  outlives.Reset();

  auto event = std::make_unique<Event<>>();
  int calls = 0;
  Subscription s = event->Subscribe([&] {
    ++calls;
    event.reset();  // a handler destroying the event it is called by
  });
  Subscription after = event->Subscribe([&] { ++calls; });
  event->Raise();
  EXPECT_EQ(calls, 2);  // the raise finishes on its own snapshot
}

TEST(EngineEventTest, ClearUnsubscribesEveryone) {
  Event<> event;
  int calls = 0;
  Subscription a = event.Subscribe([&] { ++calls; });
  event.Clear();
  event.Raise();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(a.active());
}

TEST(EngineEventTest, OwnedSubscriptionEndsWithItsOwner) {
  Engine engine;
  HeadlessDriver driver(engine);
  Event<int> event;
  int sum = 0;
  Element* e = engine.CreateElement("owner");
  auto* owner = e->AddComponent<testing::Host>();
  event.Subscribe(owner, [&](int n) { sum += n; });
  EXPECT_EQ(owner->subscriptions().size(), 1u);
  event.Raise(1);
  Element::Destroy(e);
  event.Raise(10);  // still alive until the end of the frame
  driver.Step();
  event.Raise(100);
  EXPECT_EQ(sum, 11);
  EXPECT_EQ(event.handlerCount(), 0u);

  SubscriptionBag bag;
  event.Subscribe(&bag, [&](int n) { sum += n; });
  event.Raise(1000);
  bag.Clear();
  event.Raise(1000);
  EXPECT_EQ(sum, 1011);
}

// Other threads subscribe and unsubscribe while this thread raises; run
// under TSan this checks the list swap. A permanent handler must see every
// raise exactly once whatever happens around it.
TEST(EngineEventTest, SubscribeAndUnsubscribeFromOtherThreadsWhileRaising) {
  Event<int> event;
  std::atomic<int> permanentCalls{0};
  std::atomic<long> churnCalls{0};
  Subscription permanent = event.Subscribe([&](int) { permanentCalls.fetch_add(1); });
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::vector<Subscription> held;
      int i = 0;
      while (!stop.load()) {
        held.push_back(event.Subscribe([&](int) { churnCalls.fetch_add(1); }));
        if (held.size() > 3) held.erase(held.begin());  // unsubscribes the oldest
        if (++i % 7 == 0) held.clear();
      }
    });
  }
  const int raises = 20000;
  for (int i = 0; i < raises; ++i) event.Raise(i);
  stop.store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(permanentCalls.load(), raises);
  EXPECT_EQ(event.handlerCount(), 1u);
}

// A raise that begins after Reset has returned (on another thread) never
// calls the handler; only the raise already under way may.
TEST(EngineEventTest, NoRaiseBegunAfterUnsubscribeCallsTheHandler) {
  Event<> event;
  std::atomic<bool> stop{false};
  std::atomic<long> raisesDone{0};
  std::thread raiser([&] {
    while (!stop.load()) {
      event.Raise();
      raisesDone.fetch_add(1);
    }
  });
  int late = 0;
  for (int round = 0; round < 100; ++round) {
    std::atomic<int> calls{0};
    Subscription s = event.Subscribe([&] { calls.fetch_add(1); });
    while (calls.load() == 0) std::this_thread::yield();
    s.Reset();
    long base = raisesDone.load();
    // base + 1 completes the raise that may have been under way.
    while (raisesDone.load() < base + 2) std::this_thread::yield();
    int seen = calls.load();
    while (raisesDone.load() < base + 20) std::this_thread::yield();
    if (calls.load() != seen) ++late;
  }
  stop.store(true);
  raiser.join();
  EXPECT_EQ(late, 0);
}

}  // namespace
}  // namespace kx
