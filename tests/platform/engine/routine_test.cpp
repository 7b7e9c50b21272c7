/*
 * Checks routines written as coroutines: at which point of a frame each kind of wait resumes, how
 * a nested routine runs inside its caller, and how routines end. StartRoutine runs the body at
 * once up to its first wait, and the driver's steps carry it on from there. The routines write
 * frame numbers or journal lines through pointers to objects of the test, which therefore have to
 * outlive them. Frame counting starts at 0 and each step adds one, so an expected "@2" means the
 * second step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/engine/recorder.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::Recorder;

// Notes its destruction, to see that a stopped routine's frame is freed.
struct Guard {
  bool* destroyed;
  // Runs both when the routine finishes and when its suspended frame is destroyed.
  ~Guard() { *destroyed = true; }
};

// Notes one frame per wait and one more after the last, so n = 3 started in frame 0 gives 0, 1, 2,
// 3.
Routine CountFrames(std::vector<int64_t>* frames, int n) {
  for (int i = 0; i < n; ++i) {
    frames->push_back(Time::frameCount());
    co_await WaitFrame();
  }
  frames->push_back(Time::frameCount());
}

Routine WaitThenNote(std::vector<int64_t>* frames, double seconds, bool real) {
  if (real) {
    co_await WaitRealSeconds(seconds);
  } else {
    co_await WaitSeconds(seconds);
  }
  frames->push_back(Time::frameCount());
}

// Ends two frames after it begins, because of its two waits.
Routine Inner(Journal* j) {
  j->Add("inner begin@" + std::to_string(Time::frameCount()));
  co_await WaitFrame();
  co_await WaitFrame();
  j->Add("inner end@" + std::to_string(Time::frameCount()));
}

// Awaiting a routine starts it in the same frame, and the caller goes on in the frame in which it
// ends. The two inner runs therefore cover frames 0 to 2 and 2 to 4.
Routine Outer(Journal* j) {
  j->Add("outer begin");
  co_await Inner(j);
  j->Add("outer after@" + std::to_string(Time::frameCount()));
  co_await Inner(j);
  j->Add("outer end@" + std::to_string(Time::frameCount()));
}

Routine Failing() {
  // The wait makes the exception come up while a step resumes the routine, not inside
  // StartRoutine.
  co_await WaitFrame();
  throw std::runtime_error("inner failed");
}

Routine CatchThenFail(Journal* j) {
  try {
    co_await Failing();
  } catch (const std::exception& e) {
    j->Add(std::string("caught ") + e.what());
  }
  // Placed after the handler, as C++ allows no co_await inside a catch block. The throw that
  // follows has no awaiting caller, so it ends the whole routine.
  co_await WaitFrame();
  throw std::runtime_error("outer failed");
}

// Never returns, so the guard can only be set by destroying the suspended frame.
Routine Forever(bool* destroyed, int* steps) {
  Guard guard{destroyed};
  while (true) {
    ++*steps;
    co_await WaitFrame();
  }
}

class EngineRoutineTest : public ::testing::Test {
 protected:
  Journal journal;
  Engine engine;
  HeadlessDriver driver{engine};
  // Initialized last because it needs the engine and the journal declared above it.
  Recorder* host = engine.CreateElement("host")->AddComponent<Recorder>(&journal, "host");
};

TEST_F(EngineRoutineTest, StartRunsAtOnceThenOncePerFrame) {
  std::vector<int64_t> frames;
  RoutineHandle h = host->StartRoutine(CountFrames(&frames, 3));
  EXPECT_THAT(frames, ElementsAre(0));
  EXPECT_TRUE(h.running());
  // The routine ends in the third step; the fourth shows that nothing is added afterwards.
  for (int i = 0; i < 4; ++i) driver.Step();
  EXPECT_THAT(frames, ElementsAre(0, 1, 2, 3));
  EXPECT_FALSE(h.running());
}

TEST_F(EngineRoutineTest, SecondsAreScaledAndRealSecondsAreNot) {
  // One second is 60 frames. At half speed a scaled second takes two real ones, so 120 frames, and
  // at double speed 30. Real seconds take 60 frames at any scale, even 0.
  struct Case {
    double scale;
    bool real;
    int64_t frame;  // at 60 frames per second
  } cases[] = {{1.0, false, 60}, {0.5, false, 120}, {2.0, false, 30}, {0.5, true, 60}, {0.0, true, 60}};
  for (const auto& k : cases) {
    std::vector<int64_t> frames;
    Time::SetTimeScale(k.scale);
    host->StartRoutine(WaitThenNote(&frames, 1.0, k.real));
    // The frame count runs on from case to case, so only the difference is compared.
    int64_t begin = Time::frameCount();
    // The limit lies above the longest case of 120 frames, so a wait that never ends fails the
    // check below instead of hanging the test.
    for (int i = 0; i < 200 && frames.empty(); ++i) driver.Step();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0] - begin, k.frame) << "scale " << k.scale << (k.real ? " real" : " scaled");
  }
}

TEST_F(EngineRoutineTest, ZeroSecondsWaitsOneFrame) {
  std::vector<int64_t> frames;
  host->StartRoutine(WaitThenNote(&frames, 0, false));
  // A negative time is treated like zero: both routines resume in the next frame, neither of them
  // at once.
  host->StartRoutine(WaitThenNote(&frames, -3, true));
  EXPECT_TRUE(frames.empty());
  driver.Step();
  EXPECT_THAT(frames, ElementsAre(1, 1));
}

TEST_F(EngineRoutineTest, WaitUntilResumesAfterTheUpdateThatMadeItTrue) {
  bool flag = false;
  // The pointers are parameters, which a coroutine copies into its own frame. Captures would stay
  // in the lambda object and be lost with it.
  auto routine = [](Journal* j, bool* f) -> Routine {
    co_await WaitUntil([f] { return *f; });
    j->Add("resumed@" + std::to_string(Time::frameCount()));
  };
  host->StartRoutine(routine(&journal, &flag));
  driver.Step();
  driver.Step();
  host->onUpdate = [&](Recorder&) { flag = true; };
  driver.Step();
  auto lines = journal.Take();
  int update = -1;
  // Searches from the back, since the journal holds the updates of three frames and only the last
  // one set the flag.
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
    if (lines[i] == "host:Update") {
      update = i;
      break;
    }
  }
  auto resumed = std::find(lines.begin(), lines.end(), "resumed@3");
  ASSERT_NE(resumed, lines.end());
  EXPECT_EQ(resumed - lines.begin(), update + 1);  // right after Update, before LateUpdate
}

TEST_F(EngineRoutineTest, AlwaysTrueConditionStillYieldsEachFrame) {
  int steps = 0;
  auto routine = [](int* s) -> Routine {
    while (true) {
      ++*s;
      co_await WaitUntil([] { return true; });
    }
  };
  host->StartRoutine(routine(&steps));
  for (int i = 0; i < 5; ++i) driver.Step();
  // One pass at the start and one for each of the five steps. A condition that is already true
  // must still give up the frame, or the loop would never return.
  EXPECT_EQ(steps, 6);
}

TEST_F(EngineRoutineTest, EndOfFrameComesAfterLateUpdateAndRender) {
  auto sub = engine.OnRender.Subscribe([&] { journal.Add("render"); });
  auto routine = [](Journal* j) -> Routine {
    co_await WaitEndOfFrame();
    j->Add("end@" + std::to_string(Time::frameCount()));
    co_await WaitEndOfFrame();
    j->Add("end@" + std::to_string(Time::frameCount()));
  };
  // Gets the host's Start out of the way, so the frames looked at below are 2 and 3.
  driver.Step();
  host->onUpdate = [&](Recorder& self) {
    // Started during Update, so the end of that same frame is still ahead and the first wait ends
    // in frame 2. The second wait begins at the end of frame 2 and must not be met by it, hence
    // "end@3".
    self.StartRoutine(routine(&journal));
    self.onUpdate = nullptr;
  };
  journal.Take();
  driver.Step();
  driver.Step();
  EXPECT_THAT(journal.Take(), ElementsAre("host:Update", "host:LateUpdate", "render", "end@2", "host:Update",
                                          "host:LateUpdate", "render", "end@3"));
}

TEST_F(EngineRoutineTest, NestedRoutineRunsToItsEndBeforeTheCallerGoesOn) {
  journal.Take();
  RoutineHandle h = host->StartRoutine(Outer(&journal));
  for (int i = 0; i < 5; ++i) driver.Step();
  std::vector<std::string> notes;
  for (auto& l : journal.Take())
    if (l.rfind("host:", 0) != 0) notes.push_back(l);
  EXPECT_THAT(notes, ElementsAre("outer begin", "inner begin@0", "inner end@2", "outer after@2", "inner begin@2",
                                 "inner end@4", "outer end@4"));
  EXPECT_FALSE(h.running());
}

TEST_F(EngineRoutineTest, ExceptionInANestedRoutineReachesTheCaller) {
  log::LogCapture capture;
  RoutineHandle h = host->StartRoutine(CatchThenFail(&journal));
  // The nested routine throws in this step and its caller catches the exception within the same
  // step.
  driver.Step();
  EXPECT_EQ(journal.Count("caught inner failed"), 1);
  driver.Step();
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(capture.Has(log::Level::Error, "[Routine] Recorder on 'host' - ended by an exception: outer failed"));
}

// Each way a routine can be ended from outside destroys its frame unresumed.
TEST_F(EngineRoutineTest, StoppedRoutinesAreDestroyedWithoutResuming) {
  struct Case {
    const char* name;
    std::function<void(Recorder*, RoutineHandle&)> stop;
  } cases[] = {
      {"StopRoutine", [](Recorder* r, RoutineHandle& h) { r->StopRoutine(h); }},
      {"StopAllRoutines", [](Recorder* r, RoutineHandle&) { r->StopAllRoutines(); }},
      {"disabled", [](Recorder* r, RoutineHandle&) { r->SetEnabled(false); }},
      {"parent deactivated", [](Recorder* r, RoutineHandle&) { r->element()->parent()->SetActive(false); }},
      {"destroyed", [](Recorder* r, RoutineHandle&) { Element::Destroy(r->element()); }},
  };
  for (const auto& k : cases) {
    // A fresh parent and owner for each case, since several of the cases leave theirs disabled or
    // destroyed.
    Element* parent = engine.CreateElement(std::string("p-") + k.name);
    auto* owner = parent->CreateChild("owner")->AddComponent<Recorder>(&journal, k.name);
    bool destroyed = false;
    int steps = 0;
    RoutineHandle h = owner->StartRoutine(Forever(&destroyed, &steps));
    driver.Step();
    // One pass at the start and one from the step. The same count after the stop shows that the
    // body was not resumed again.
    EXPECT_EQ(steps, 2) << k.name;
    k.stop(owner, h);
    driver.Step();  // destruction happens at the end of this frame
    driver.Step();
    EXPECT_EQ(steps, 2) << k.name;
    EXPECT_TRUE(destroyed) << k.name;
    EXPECT_FALSE(h.running()) << k.name;
  }
}

TEST_F(EngineRoutineTest, ARoutineThatDisablesItsOwnerEndsAtItsNextWait) {
  bool destroyed = false;
  int after = 0;
  auto routine = [](Recorder* self, bool* d, int* a) -> Routine {
    Guard guard{d};
    co_await WaitFrame();
    // A running coroutine cannot be destroyed under its own feet, so it carries on to the next
    // co_await. That makes after 1, and the second increment is never reached.
    self->SetEnabled(false);  // stops this very routine
    ++*a;
    co_await WaitFrame();
    ++*a;
  };
  host->StartRoutine(routine(host, &destroyed, &after));
  driver.Step();
  driver.Step();
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(destroyed);
}

TEST_F(EngineRoutineTest, StartOnAnInactiveComponentDoesNotRun) {
  log::LogCapture capture;
  host->SetEnabled(false);
  bool destroyed = false;
  // The counter stays 0 only if the body is never entered. The guard inside it is then never
  // built, so destroyed says nothing here and is not checked.
  int steps = 0;
  RoutineHandle h = host->StartRoutine(Forever(&destroyed, &steps));
  EXPECT_FALSE(h.running());
  EXPECT_EQ(steps, 0);  // never ran: its frame is freed unrun (ASan checks the leak)
  EXPECT_TRUE(capture.Contains("[Routine] StartRoutine - Recorder on 'host' is not active and enabled"));
}

TEST_F(EngineRoutineTest, RoutinesStartedDuringTheRoutineStepWaitForTheNextFrame) {
  std::vector<int64_t> frames;
  auto starter = [](Recorder* self, std::vector<int64_t>* f) -> Routine {
    co_await WaitFrame();
    // The new routine runs its first part at once and notes frame 1. Its wait begins in the middle
    // of the routine step and must not be resumed by that same pass, so the second entry is 2.
    self->StartRoutine(CountFrames(f, 1));
  };
  host->StartRoutine(starter(host, &frames));
  driver.Step();
  EXPECT_THAT(frames, ElementsAre(1));
  driver.Step();
  EXPECT_THAT(frames, ElementsAre(1, 2));
}

}  // namespace
}  // namespace kx
