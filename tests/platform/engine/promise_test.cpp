/*
 * Checks promises, which are settled once and hand their outcome on through chained callbacks.
 * Then, Fail and Finally each return a new promise, which takes the callback's result, the
 * exception it throws, or the unchanged outcome where the callback does not apply. No engine or
 * frame takes part: the callbacks run inside the Resolve or Reject call that settles the source,
 * or at once if attached later.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/engine/promise.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using ::testing::ElementsAre;

TEST(EnginePromiseTest, ThenChainsValuesAndRunsWhenSettled) {
  Promise<int> source;
  std::vector<std::string> seen;
  // 21 becomes 42 in the first callback, and the second makes "42!" of it. Both run within the one
  // Resolve call below.
  Promise<std::string> text = source.Then([](int v) { return v * 2; }).Then([&](int v) {
    seen.push_back("then " + std::to_string(v));
    return std::to_string(v) + "!";
  });
  Promise<void> done = text.Then([&](const std::string& s) { seen.push_back(s); });
  EXPECT_TRUE(text.IsPending());
  source.Resolve(21);
  EXPECT_THAT(seen, ElementsAre("then 42", "42!"));
  EXPECT_TRUE(done.IsResolved());

  // Attached to a settled promise: runs at once.
  int late = 0;
  source.Then([&](int v) { late = v; });
  EXPECT_EQ(late, 21);
}

TEST(EnginePromiseTest, ACallbackReturningAPromiseIsAdopted) {
  Promise<int> first;
  Promise<std::string> inner;
  std::string result;
  // The callback returns a copy, but copies share one state, so resolving inner later also settles
  // chained.
  Promise<std::string> chained = first.Then([&](int) { return inner; });
  chained.Then([&](const std::string& s) { result = s; });
  first.Resolve(1);
  EXPECT_TRUE(chained.IsPending());  // waits for the inner promise
  inner.Resolve("inner value");
  EXPECT_EQ(result, "inner value");

  Promise<void> rejectedInner;
  std::any error;
  Promise<int>::Resolved(1).Then([&](int) { return rejectedInner; }).Fail([&](const std::any& e) { error = e; });
  // Wrapped in std::string because any_cast needs the exact type; a bare literal would be stored
  // as a const char*.
  rejectedInner.Reject(std::string("inner failed"));
  EXPECT_EQ(std::any_cast<std::string>(error), "inner failed");
}

TEST(EnginePromiseTest, RejectionSkipsEveryThenUpToFailAndFinally) {
  Promise<int> source;
  std::vector<std::string> seen;
  // Neither Then callback may run on a rejection. The reason travels past both untouched, as the
  // int that Fail casts back.
  source.Then([&](int) { seen.push_back("then 1"); return 1; })
      .Then([&](int) { seen.push_back("then 2"); })
      .Fail([&](const std::any& e) { seen.push_back("fail " + std::to_string(std::any_cast<int>(e))); })
      .Finally([&] { seen.push_back("finally"); });
  source.Reject(404);
  EXPECT_THAT(seen, ElementsAre("fail 404", "finally"));
}

TEST(EnginePromiseTest, FailAndFinallyPassTheOutcomeOn) {
  std::vector<std::string> seen;
  // Fail is skipped on success and Finally takes no value, yet the 5 still reaches the Then at the
  // end.
  Promise<int>::Resolved(5)
      .Fail([&](const std::any&) { seen.push_back("fail"); })
      .Finally([&] { seen.push_back("finally"); })
      .Then([&](int v) { seen.push_back("then " + std::to_string(v)); });
  EXPECT_THAT(seen, ElementsAre("finally", "then 5"));

  seen.clear();
  // Finally runs on a rejection too but does not handle it, so Fail is still called. Rejected
  // without an argument carries an empty error.
  Promise<void>::Rejected()
      .Finally([&] { seen.push_back("finally"); })
      .Fail([&](const std::any& e) { seen.push_back(e.has_value() ? "fail with value" : "fail without value"); });
  EXPECT_THAT(seen, ElementsAre("finally", "fail without value"));
}

TEST(EnginePromiseTest, AThrowingCallbackRejectsTheChainedPromise) {
  std::string described;
  // The first lambda needs its return type spelled out: one that only throws would be deduced as
  // void, and the next callback expects an int.
  Promise<int>::Resolved(1)
      .Then([](int) -> int { throw std::runtime_error("parse failed"); })
      .Then([](int v) { return v; })
      .Fail([&](const std::any& e) { described = DescribePromiseError(e); });
  EXPECT_EQ(described, "parse failed");

  // An exception in Finally replaces the successful outcome.
  Promise<int> fromFinally = Promise<int>::Resolved(1).Finally([] { throw std::runtime_error("cleanup"); });
  EXPECT_TRUE(fromFinally.IsRejected());
}

TEST(EnginePromiseTest, SettledOnceLaterAttemptsAreIgnoredWithAWarning) {
  log::LogCapture capture;
  Promise<int> p;
  int calls = 0;
  int value = 0;
  p.Then([&](int v) {
    ++calls;
    value = v;
  });
  // Only this first call counts. The two after it change neither the value nor the state and just
  // leave a warning each.
  p.Resolve(1);
  p.Resolve(2);
  p.Reject(std::string("late"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(p.IsResolved());
  EXPECT_TRUE(capture.Has(log::Level::Warning, "[Promise] Resolve - the promise is already settled; ignored"));
  EXPECT_TRUE(capture.Has(log::Level::Warning, "[Promise] Reject - the promise is already settled; ignored"));

  Promise<void> copy;
  Promise<void> same = copy;  // copies share one promise
  copy.Resolve();
  EXPECT_TRUE(same.IsResolved());
  EXPECT_TRUE(copy == same);
}

TEST(EnginePromiseTest, VoidPromisesChainToValues) {
  Promise<void> ready;
  int got = 0;
  // The first callback takes nothing and returns 7, which turns a promise without a value into one
  // of int.
  ready.Then([] { return 7; }).Then([&](int v) { got = v; });
  ready.Resolve();
  EXPECT_EQ(got, 7);
}

TEST(EnginePromiseTest, ErrorDescriptions) {
  // Has no text of its own, so the description falls back to the bare type name.
  struct Custom {};
  struct Case {
    std::any error;
    std::string text;
  } cases[] = {
      {std::any(), "no error value"},
      {std::any(std::string("timeout")), "timeout"},
      {std::any("literal"), "literal"},
      {std::any(std::make_exception_ptr(std::runtime_error("bad"))), "bad"},
      {std::any(std::make_exception_ptr(42)), "non-standard exception"},
      {std::any(Custom{}), "Custom"},
  };
  for (const auto& k : cases) EXPECT_EQ(DescribePromiseError(k.error), k.text);
}

}  // namespace
}  // namespace kx
