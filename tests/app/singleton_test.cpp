/*
 * Checks how Singleton<T>::Instance() finds or creates its one component, and when it refuses to.
 * A lookup uses an instance already in the scene, or else makes a host element that survives scene
 * loads; OnInit runs once for the instance it settles on. While the engine quits, or while the
 * instance is still being created, a lookup gives null and creates nothing. The state belongs to
 * the running engine, so the tests build a new Engine to start afresh. The last part uses the same
 * mechanism to run routines for code that is not a component.
 */
#include <gtest/gtest.h>

#include "app/core/global_routine_host.h"
#include "app/core/singleton.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"

namespace kx {
namespace {

// The base OnInit is called after counting because it writes the "Singleton<T>.OnInit" log line
// that the first test expects.
class Service : public Singleton<Service> {
 public:
  static inline int inits = 0;

 protected:
  void OnInit() override {
    ++inits;
    Singleton<Service>::OnInit();
  }
};

class SingletonTest : public ::testing::Test {
 protected:
  // The counter is static and outlives each test's engine, so without this reset the counts would
  // add up over the tests.
  void SetUp() override { Service::inits = 0; }
  // Member order matters: the capture is there before the engine logs anything and outlasts its
  // teardown, and the driver is built from the engine.
  log::LogCapture capture;
  Engine engine;
  HeadlessDriver driver{engine};
};

TEST_F(SingletonTest, CreatesAPersistentHostWhenNoneExists) {
  Service* s = Singleton<Service>::Instance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->element()->name(), "(singleton) Service");
  EXPECT_TRUE(s->element()->keptAcrossScenes());
  EXPECT_TRUE(capture.Has(log::Level::Info,
                          "[Singleton] An instance of Service is needed in the scene, so '(singleton) Service' was "
                          "created with DontDestroyOnLoad."));
  EXPECT_TRUE(capture.Has(log::Level::Info, "Singleton<T>.OnInit - Type=Service"));
  EXPECT_EQ(Singleton<Service>::Instance(), s);
  EXPECT_EQ(Service::inits, 1);

  engine.RegisterScene("other", [](Engine&) {});
  engine.LoadScene("other");
  // The loaded scene is empty, so after this step the one remaining root is the persistent host.
  driver.Step();
  EXPECT_EQ(Singleton<Service>::Instance(), s);
  EXPECT_EQ(engine.rootCount(), 1u);
}

TEST_F(SingletonTest, UsesTheInstanceAlreadyInTheScene) {
  Service* placed = engine.CreateElement("Services")->AddComponent<Service>();
  EXPECT_EQ(Singleton<Service>::Instance(), placed);
  EXPECT_TRUE(capture.Has(log::Level::Info, "[Singleton] Using instance already created: Services"));
  EXPECT_EQ(Service::inits, 1);
  EXPECT_EQ(engine.rootCount(), 1u);
}

// With two instances placed, the lookup still returns the first but logs an error and initialises
// neither. Both elements stay, hence the root count of 2.
TEST_F(SingletonTest, TwoInstancesLogTheErrorAndSkipOnInit) {
  Service* first = engine.CreateElement("one")->AddComponent<Service>();
  engine.CreateElement("two")->AddComponent<Service>();
  EXPECT_EQ(Singleton<Service>::Instance(), first);
  EXPECT_TRUE(capture.Has(log::Level::Error,
                          "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                          "Reopenning the scene might fix it."));
  EXPECT_EQ(Service::inits, 0);
  EXPECT_EQ(engine.rootCount(), 2u);
}

TEST_F(SingletonTest, QuittingGivesNullAndCreatesNothing) {
  Service* s = Singleton<Service>::Instance();
  // The id is copied before Quit, which destroys the host; reading it through s afterwards would
  // touch a dead object.
  const std::string id = std::to_string(s->instanceId());
  engine.Quit();
  EXPECT_TRUE(Singleton<Service>::ApplicationIsQuitting());
  EXPECT_TRUE(capture.Has(log::Level::Info, "[Singleton] OnApplicationQuit - (singleton) Service instanceId=" + id));
  EXPECT_EQ(Singleton<Service>::Instance(), nullptr);
  EXPECT_EQ(Singleton<GlobalRoutineHost>::Instance(), nullptr);  // never made, still not made
  EXPECT_EQ(engine.rootCount(), 0u);
  EXPECT_TRUE(capture.Has(log::Level::Warning,
                          "[Singleton] Instance 'Service' already destroyed on application quit. Won't create again - "
                          "returning null."));
}

TEST_F(SingletonTest, LookupsDuringQuitTeardownCreateNothing) {
  struct Asker : Component {
    Service** out = nullptr;
    void OnDestroy() override { *out = Singleton<Service>::Instance(); }
  };
  // A non-null marker that is never dereferenced. Finding null afterwards proves that OnDestroy
  // ran and that its lookup gave null; starting from null would prove nothing.
  Service* seen = reinterpret_cast<Service*>(1);
  engine.CreateElement("asker")->AddComponent<Asker>()->out = &seen;
  engine.Quit();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(engine.rootCount(), 0u);
}

// Quitting leaves lookups refused for the first engine. Its scope ends before the second engine is
// made, whose lookup must create a new instance again.
TEST(SingletonEngineTest, ANewEngineStartsAfresh) {
  {
    Engine engine;
    ASSERT_NE(Singleton<Service>::Instance(), nullptr);
    engine.Quit();
    EXPECT_EQ(Singleton<Service>::Instance(), nullptr);
  }
  Engine engine;
  Service* s = Singleton<Service>::Instance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Service>(), s);
}

// The routine keeps the pointer across its wait, so the counter has to live until the routine has
// finished.
Routine Tick(int* ticks) {
  co_await WaitSeconds(0.5);
  ++*ticks;
}

TEST(GlobalRoutineHostTest, RunsRoutinesForCodeThatIsNotAComponent) {
  Engine engine;
  HeadlessDriver driver(engine);
  int ticks = 0;
  Singleton<GlobalRoutineHost>::Instance()->StartRoutine(Tick(&ticks));
  engine.RegisterScene("next", [](Engine&) {});
  engine.LoadScene("next");  // the host survives scene loads, and so does its routine
  // The wait is 0.5 s: at 0.4 s nothing has been counted, and 0.2 s more makes 0.6 s, past the due
  // time.
  driver.StepSeconds(0.4);
  EXPECT_EQ(ticks, 0);
  driver.StepSeconds(0.2);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(Singleton<GlobalRoutineHost>::Instance()->element()->name(), "(singleton) GlobalRoutineHost");
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Awake runs while the outer Instance() call is still adding the component, so the lookup inside
// it re-enters that call. The marker value 1 tells "Awake never ran" apart from "the lookup gave
// null".
class SelfAsking : public Singleton<SelfAsking> {
 public:
  static inline SelfAsking* seenInAwake = reinterpret_cast<SelfAsking*>(1);

 protected:
  void Awake() override { seenInAwake = Singleton<SelfAsking>::Instance(); }
};

TEST(SingletonEngineTest, AskingForItselfWhileBeingCreatedGivesNullNotASecondOne) {
  log::LogCapture capture;
  Engine engine;
  SelfAsking* s = Singleton<SelfAsking>::Instance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SelfAsking::seenInAwake, nullptr);
  EXPECT_EQ(engine.rootCount(), 1u);
  EXPECT_TRUE(capture.Contains("[Singleton] Instance 'SelfAsking' asked for while it is being created"));
}

}  // namespace
}  // namespace kx
