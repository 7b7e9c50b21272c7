/*
 * Queues actions through the static RunOnMainThread, from the test's own thread and from workers,
 * and steps a headless engine by hand to see on which frame, in which order and on which thread
 * they run. The queue accepts actions without a dispatcher but needs one to run them. The fixture
 * creates that dispatcher on its engine; the lifetime test stands outside the fixture because it
 * needs the time before. Pause handlers go a separate way: Engine::SetPaused reaches them at once,
 * without a frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "notifications/main_thread_dispatcher.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using ::testing::ElementsAre;

class MainThreadDispatcherTest : public ::testing::Test {
 protected:
  Engine engine;
  HeadlessDriver driver{engine};
  MainThreadDispatcher* dispatcher = MainThreadDispatcher::EnsureCreated(engine);
};

TEST_F(MainThreadDispatcherTest, CreatedOnceOnAPersistentHost) {
  EXPECT_EQ(MainThreadDispatcher::EnsureCreated(engine), dispatcher);
  EXPECT_EQ(MainThreadDispatcher::instance(), dispatcher);
  Element* host = engine.FindRoot("MainThreadDispatcher");
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->keptAcrossScenes());
  engine.RegisterScene("next", [](Engine&) {});
  engine.LoadScene("next");
  driver.Step();
  EXPECT_EQ(MainThreadDispatcher::instance(), dispatcher);
}

TEST_F(MainThreadDispatcherTest, ActionsFromOtherThreadsRunInOrderOnTheFrameThreadNextFrame) {
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      MainThreadDispatcher::RunOnMainThread([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  // After the join the three actions are queued for certain, so the count is exact, and an empty
  // `order` shows that none ran on the worker.
  worker.join();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(MainThreadDispatcher::PendingCount(), 3u);
  driver.Step();
  EXPECT_THAT(order, ElementsAre(0, 1, 2));
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(MainThreadDispatcher::PendingCount(), 0u);
}

TEST_F(MainThreadDispatcherTest, ActionsQueuedByTheBatchRunOnALaterFrame) {
  std::vector<std::string> log;
  // The first frame runs both actions queued before it. The nested one goes in during frame 1 and
  // waits for frame 2, so an action that queues itself again cannot hold a frame forever.
  MainThreadDispatcher::RunOnMainThread([&] {
    log.push_back("first@" + std::to_string(engine.clock().frameCount));
    MainThreadDispatcher::RunOnMainThread(
        [&] { log.push_back("queued by first@" + std::to_string(engine.clock().frameCount)); });
  });
  MainThreadDispatcher::RunOnMainThread([&] { log.push_back("second@" + std::to_string(engine.clock().frameCount)); });
  driver.Step();
  EXPECT_THAT(log, ElementsAre("first@1", "second@1"));
  driver.Step();
  EXPECT_THAT(log, ElementsAre("first@1", "second@1", "queued by first@2"));
}

TEST_F(MainThreadDispatcherTest, AThrowingActionNeitherStopsTheBatchNorRunsTwice) {
  log::LogCapture capture;
  int before = 0, thrower = 0, after = 0;
  MainThreadDispatcher::RunOnMainThread([&] { ++before; });
  MainThreadDispatcher::RunOnMainThread([&] {
    ++thrower;
    throw std::runtime_error("plug-in data broken");
  });
  MainThreadDispatcher::RunOnMainThread([&] { ++after; });
  // One frame runs the whole batch; the two more would run the thrower again if it had stayed in
  // the queue.
  for (int i = 0; i < 3; ++i) driver.Step();
  EXPECT_EQ(before, 1);
  EXPECT_EQ(thrower, 1);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(
      capture.Has(log::Level::Error, "[MainThreadDispatcher] Update - an action threw: plug-in data broken"));
}

TEST_F(MainThreadDispatcherTest, PauseHandlersAreCalledInSubscriptionOrder) {
  std::vector<std::string> calls;
  auto a = MainThreadDispatcher::SubscribeToOnApplicationPause(
      [&](bool p) { calls.push_back(std::string("a:") + (p ? "paused" : "resumed")); });
  auto b = MainThreadDispatcher::SubscribeToOnApplicationPause(
      [&](bool p) { calls.push_back(std::string("b:") + (p ? "paused" : "resumed")); });
  engine.SetPaused(true);
  engine.SetPaused(false);
  EXPECT_THAT(calls, ElementsAre("a:paused", "b:paused", "a:resumed", "b:resumed"));
  MainThreadDispatcher::UnsubscribeFromOnApplicationPause(a);
  calls.clear();
  engine.SetPaused(true);
  EXPECT_THAT(calls, ElementsAre("b:paused"));
  // The handler writes to the local `calls`, and the engine outlives the test body, so it must be
  // unsubscribed before the body ends.
  MainThreadDispatcher::UnsubscribeFromOnApplicationPause(b);
}

TEST_F(MainThreadDispatcherTest, ManyThreadsQueueWhileFramesRun) {
  std::atomic<int> ran{0};
  std::atomic<bool> go{false};
  const int perThread = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < perThread; ++i) MainThreadDispatcher::RunOnMainThread([&] { ran.fetch_add(1); });
    });
  }
  go.store(true);
  // An EXPECT, so a timeout still reaches the joins: destroying a joinable std::thread ends the
  // process. The target is 4 * 500 = 2000 runs.
  EXPECT_TRUE(driver.RunUntil([&] { return ran.load() == 4 * perThread; }, 30.0));
  for (auto& w : workers) w.join();
  // One more frame would push the count over 2000 if an action were still queued after its run.
  driver.Step();
  EXPECT_EQ(ran.load(), 4 * perThread);
}

TEST(MainThreadDispatcherLifetimeTest, QueuedBeforeCreationWaitsAndDiesWithTheDispatcher) {
  int ran = 0;
  {
    Engine engine;
    HeadlessDriver driver(engine);
    MainThreadDispatcher::RunOnMainThread([&] { ++ran; });
    driver.Step();
    EXPECT_EQ(ran, 0);  // nobody dispatches yet
    MainThreadDispatcher::EnsureCreated(engine);
    driver.Step();
    EXPECT_EQ(ran, 1);
    // Left queued when the scope ends. If the queue outlived the dispatcher, the second engine's
    // dispatcher would run it and `ran` would be 2.
    MainThreadDispatcher::RunOnMainThread([&] { ++ran; });
  }
  // The engine ended with an action queued: it is dropped, not carried over.
  Engine engine;
  HeadlessDriver driver(engine);
  MainThreadDispatcher::EnsureCreated(engine);
  driver.Step();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace kx
