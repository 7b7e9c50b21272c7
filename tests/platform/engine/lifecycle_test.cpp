/*
 * Pins down the order and number of component callbacks: Recorder components write each one into a
 * shared Journal, and the tests compare the lines after every action. A step runs the pending
 * starts, then the updates, then the late updates, and at its end carries out destructions and a
 * requested quit. Awake, OnEnable and OnDisable come straight from the call that causes them,
 * outside that sequence. Take empties the journal, so a check sees only what was written since the
 * one before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/engine/recorder.h"

namespace kx {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Journal;
using testing::Recorder;

class EngineLifecycleTest : public ::testing::Test {
 protected:
  Journal journal;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  // Members are destroyed in reverse order, so the driver goes first, then the engine, then the
  // journal.
  HeadlessDriver driver{engine};
};

TEST_F(EngineLifecycleTest, FullLifeInOrder) {
  Element* parent = engine.CreateElement("parent");
  Element* child = engine.CreateElement("child", parent);
  // A weak reference turns false once the component is gone, so it can still be tested after the
  // destruction.
  WeakRef<Recorder> rec = child->AddComponent<Recorder>(&journal, "r");
  EXPECT_THAT(journal.Take(), ElementsAre("r:Awake", "r:OnEnable"));

  driver.Step();
  EXPECT_THAT(journal.Take(), ElementsAre("r:Start", "r:Update", "r:LateUpdate"));
  driver.Step();
  EXPECT_THAT(journal.Take(), ElementsAre("r:Update", "r:LateUpdate"));

  parent->SetActive(false);  // an ancestor, not the element itself
  EXPECT_THAT(journal.Take(), ElementsAre("r:OnDisable"));
  // ActiveInHierarchy takes the ancestors into account, while activeSelf is only the element's own
  // flag and stays true.
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  driver.Step();
  EXPECT_THAT(journal.Take(), IsEmpty());

  parent->SetActive(true);
  EXPECT_THAT(journal.Take(), ElementsAre("r:OnEnable"));
  driver.Step();
  EXPECT_THAT(journal.Take(), ElementsAre("r:Update", "r:LateUpdate"));  // no second Start

  // Destroy only marks the element. Asking twice, and asking for a child that goes with its parent
  // anyway, must still lead to one OnDisable and one OnDestroy. The next step brings no Update for
  // it either.
  Element::Destroy(parent);
  Element::Destroy(parent);
  Element::Destroy(child);
  EXPECT_TRUE(rec);
  driver.Step();
  EXPECT_THAT(journal.Take(), ElementsAre("r:OnDisable", "r:OnDestroy"));
  EXPECT_FALSE(rec);
  EXPECT_EQ(engine.FindRoot("parent"), nullptr);
  driver.Step();
  EXPECT_THAT(journal.Take(), IsEmpty());
}

TEST_F(EngineLifecycleTest, DestroyedElementStaysFindableUntilTheEndOfTheFrame) {
  Element* doomed = engine.CreateElement("doomed");
  doomed->CreateChild("inner");
  doomed->AddComponent<Recorder>(&journal, "d");
  Element* killer = engine.CreateElement("killer");
  auto* k = killer->AddComponent<Recorder>(&journal, "k");
  driver.Step();
  // Drops the lines of the first frame, so the check below covers one frame only.
  journal.Take();

  bool foundInLateUpdate = false;
  k->onUpdate = [](Recorder& self) { Element::Destroy(self.engine().FindRoot("doomed")); };
  k->onLateUpdate = [&](Recorder& self) {
    foundInLateUpdate = self.engine().Find("doomed/inner") != nullptr;
  };
  driver.Step();
  EXPECT_TRUE(foundInLateUpdate);
  // "d" updated before "k" destroyed it (creation order), then got no more.
  EXPECT_THAT(journal.Take(), ElementsAre("d:Update", "k:Update", "k:LateUpdate", "d:OnDisable", "d:OnDestroy"));
  EXPECT_EQ(engine.FindRoot("doomed"), nullptr);
}

TEST_F(EngineLifecycleTest, AddedInactiveOnlyAwakesUntilActivated) {
  Element* e = engine.CreateElement("e");
  // Deactivated before the component is added, so AddComponent calls Awake but not OnEnable.
  e->SetActive(false);
  e->AddComponent<Recorder>(&journal, "r");
  EXPECT_THAT(journal.Take(), ElementsAre("r:Awake"));
  driver.Step();
  EXPECT_THAT(journal.Take(), IsEmpty());
  e->SetActive(true);
  // Enabling happens at once, but Start waits for the next step.
  EXPECT_THAT(journal.Take(), ElementsAre("r:OnEnable"));
  driver.Step();
  EXPECT_THAT(journal.Take(), ElementsAre("r:Start", "r:Update", "r:LateUpdate"));
}

TEST_F(EngineLifecycleTest, DisabledBeforeFirstFrameStartsOnlyOnceEnabled) {
  Element* e = engine.CreateElement("e");
  auto* r = e->AddComponent<Recorder>(&journal, "r");
  r->SetEnabled(false);
  // The component was enabled on being added, so switching it off before any frame gives a full
  // OnEnable and OnDisable pair without a Start.
  EXPECT_THAT(journal.Take(), ElementsAre("r:Awake", "r:OnEnable", "r:OnDisable"));
  driver.Step();
  EXPECT_THAT(journal.Take(), IsEmpty());
  r->SetEnabled(true);
  driver.Step();
  // OnEnable was written by SetEnabled, the other three by the step.
  EXPECT_THAT(journal.Take(), ElementsAre("r:OnEnable", "r:Start", "r:Update", "r:LateUpdate"));
}

TEST_F(EngineLifecycleTest, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdate) {
  Element* e = engine.CreateElement("e");
  auto* a = e->AddComponent<Recorder>(&journal, "a");
  driver.Step();
  journal.Take();
  a->onUpdate = [&](Recorder& self) {
    self.element()->AddComponent<Recorder>(&journal, "b");
    self.onUpdate = nullptr;
  };
  driver.Step();
  // "b" is awake and enabled but not started, so it gets no LateUpdate in the frame that added it.
  EXPECT_THAT(journal.Take(), ElementsAre("a:Update", "b:Awake", "b:OnEnable", "a:LateUpdate"));
  driver.Step();
  // The start of "b" comes ahead of all updates of the frame, even that of the older "a".
  EXPECT_THAT(journal.Take(), ElementsAre("b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"));
}

TEST_F(EngineLifecycleTest, ComponentAddedDuringStartStartsInTheSameStep) {
  Element* e = engine.CreateElement("e");
  auto* a = e->AddComponent<Recorder>(&journal, "a");
  // The start pass has to pick up components added while it runs; otherwise "b" would start one
  // frame late.
  a->onStart = [&](Recorder& self) { self.element()->AddComponent<Recorder>(&journal, "b"); };
  journal.Take();
  driver.Step();
  EXPECT_THAT(journal.Take(), ElementsAre("a:Start", "b:Awake", "b:OnEnable", "b:Start", "a:Update", "b:Update",
                                          "a:LateUpdate", "b:LateUpdate"));
}

TEST_F(EngineLifecycleTest, DestroyingASubtreeCallsEachCallbackOnce) {
  Element* root = engine.CreateElement("root");
  Element* on = root->CreateChild("on");
  Element* off = root->CreateChild("off");
  root->AddComponent<Recorder>(&journal, "root");
  on->AddComponent<Recorder>(&journal, "on");
  off->AddComponent<Recorder>(&journal, "off");
  // The recorder was enabled when it was added, so this call writes "off:OnDisable", which the
  // Take below throws away. The count of 0 at the end is about the destruction alone.
  off->SetActive(false);
  driver.Step();
  journal.Take();

  // This element is reached twice, by its own request and through its parent.
  Element::Destroy(on);
  Element::Destroy(root);
  driver.Step();
  auto lines = journal.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "root:OnDestroy"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "on:OnDestroy"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "on:OnDisable"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "off:OnDestroy"), 1);
  // An inactive component was never enabled, so it is not disabled either.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "off:OnDisable"), 0);
  EXPECT_EQ(engine.rootCount(), 0u);
}

TEST_F(EngineLifecycleTest, WhatOnDestroyAddsToTheDyingElementIsDestroyedToo) {
  Element* root = engine.CreateElement("root");
  auto* r = root->AddComponent<Recorder>(&journal, "root");
  // Runs while the element is already being torn down, so the teardown must go on until neither
  // new children nor new components are left.
  r->onDestroy = [&](Recorder& self) {
    Element* late = self.element()->CreateChild("late");
    late->AddComponent<Recorder>(&journal, "late");
    self.element()->AddComponent<Recorder>(&journal, "sibling");
  };
  Element::Destroy(root);
  driver.Step();
  EXPECT_EQ(journal.Count("late:OnDestroy"), 1);
  EXPECT_EQ(journal.Count("sibling:OnDestroy"), 1);
  EXPECT_EQ(engine.rootCount(), 0u);
}

TEST_F(EngineLifecycleTest, DestroyingOneComponentKeepsTheElement) {
  Element* e = engine.CreateElement("e");
  auto* a = e->AddComponent<Recorder>(&journal, "a");
  e->AddComponent<Recorder>(&journal, "b");
  driver.Step();
  journal.Take();
  Component::Destroy(a);
  driver.Step();
  // "a" was marked before the step, so it gets no further updates, only its two closing callbacks
  // at the end of the frame.
  EXPECT_THAT(journal.Take(), ElementsAre("b:Update", "b:LateUpdate", "a:OnDisable", "a:OnDestroy"));
  ASSERT_EQ(e->componentCount(), 1u);
  // GetComponent can only find "b" here, as the line above made sure that one component is left.
  EXPECT_EQ(e->GetComponent<Recorder>()->label(), "b");
}

TEST_F(EngineLifecycleTest, ReparentingUnderAnInactiveElementDisables) {
  Element* hidden = engine.CreateElement("hidden");
  hidden->SetActive(false);
  Element* e = engine.CreateElement("e");
  e->AddComponent<Recorder>(&journal, "r");
  journal.Take();
  // Moving an element works out its active state anew at once, without a step. Its own flag stays
  // true throughout, which is why the move back to the top level enables it again.
  e->SetParent(hidden);
  EXPECT_THAT(journal.Take(), ElementsAre("r:OnDisable"));
  e->SetParent(nullptr);
  EXPECT_THAT(journal.Take(), ElementsAre("r:OnEnable"));
  EXPECT_EQ(e->parent(), nullptr);
}

TEST_F(EngineLifecycleTest, AThrowingCallbackIsLoggedAndTheFrameGoesOn) {
  log::LogCapture capture;
  Element* e = engine.CreateElement("e");
  auto* bad = e->AddComponent<Recorder>(&journal, "bad");
  e->AddComponent<Recorder>(&journal, "good");
  // The recorder writes its line before it calls the hook, so "bad:Update" is in the journal
  // despite the exception.
  bad->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
  driver.Step();
  // "good" updates after "bad", so it would miss its turn if the exception left the update loop.
  // The next check shows that the thrower itself is not switched off.
  EXPECT_EQ(journal.Count("good:Update"), 1);
  EXPECT_EQ(journal.Count("bad:LateUpdate"), 1);
  EXPECT_TRUE(capture.Has(log::Level::Error, "[Engine] Update - Recorder on 'e' threw: boom"));
}

TEST_F(EngineLifecycleTest, PauseReachesEveryLiveComponentOncePerChange) {
  Element* on = engine.CreateElement("on");
  Element* off = engine.CreateElement("off");
  off->SetActive(false);
  on->AddComponent<Recorder>(&journal, "on");
  off->AddComponent<Recorder>(&journal, "off");
  journal.Take();
  engine.SetPaused(true);
  // The second call changes nothing and must not write a second pair of lines. The component on
  // the inactive element is told too.
  engine.SetPaused(true);
  EXPECT_THAT(journal.Take(), ElementsAre("on:Pause", "off:Pause"));
  engine.SetPaused(false);
  EXPECT_THAT(journal.Take(), ElementsAre("on:Resume", "off:Resume"));
}

TEST_F(EngineLifecycleTest, QuitInsideAFrameWaitsForItsEnd) {
  Element* e = engine.CreateElement("e");
  auto* r = e->AddComponent<Recorder>(&journal, "r");
  driver.Step();
  journal.Take();
  r->onUpdate = [](Recorder& self) {
    self.engine().Quit();
    // Quit inside a frame is only a request, so the engine still counts as running here and
    // LateUpdate follows.
    EXPECT_FALSE(self.engine().hasQuit());
  };
  // Step returns false once the engine has quit, and the call further down shows that it keeps
  // doing so.
  EXPECT_FALSE(driver.Step());
  EXPECT_THAT(journal.Take(), ElementsAre("r:Update", "r:LateUpdate", "r:Quit", "r:OnDisable", "r:OnDestroy"));
  EXPECT_TRUE(engine.hasQuit());
  EXPECT_TRUE(engine.isQuitting());
  EXPECT_EQ(engine.rootCount(), 0u);
  EXPECT_FALSE(driver.Step());
}

TEST(EngineBasicsTest, OneEngineAtATime) {
  Engine first;
  EXPECT_EQ(Engine::Current(), &first);
  // The constructor throws, and the failed attempt must leave the first engine as the current one.
  EXPECT_THROW(Engine second, std::logic_error);
  EXPECT_EQ(Engine::Current(), &first);
}

TEST(EngineBasicsTest, TeardownDestroysEverythingWithoutQuit) {
  Journal journal;
  {
    // The inner scope ends the engine before the journal is read.
    Engine engine;
    engine.CreateElement("e")->AddComponent<Recorder>(&journal, "r");
    journal.Take();
  }
  EXPECT_EQ(Engine::Current(), nullptr);
  // There is no "r:Quit" line, because destroying the engine is not a quit.
  EXPECT_THAT(journal.Take(), ElementsAre("r:OnDisable", "r:OnDestroy"));
}

}  // namespace
}  // namespace kx
