/*
 * Tests ObjectPooler, which keeps ready copies of templates and hands them out again after use. A
 * copy moves between two places: inactive under the pooler's "Pool" element while it waits, active
 * under the caller's parent while in use. Tests build a pooler from pool settings, request copies
 * under a canvas and release them, then check the ready count, the parents and the log. The "chip"
 * template is the one being copied throughout, and the last test reads the pool settings from a
 * template instead of code.
 */
#include "app/pool/object_pooler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/templates/template_library.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

// Counts how often a pooled copy wakes up, to tell reuse from re-creation.
struct WakeCounter : Component {
  int enables = 0;
  void OnEnable() override { ++enables; }
};

class ObjectPoolerTest : public ::testing::Test {
 protected:
  ObjectPoolerTest() {
    // The types go in before the template text is read, because the text names Image and
    // WakeCounter.
    ui::RegisterUiComponents(registry);
    registry.Register<WakeCounter>("WakeCounter");
    RegisterPoolComponents(registry);
    ui::TemplateLibrarySettings settings;
    settings.assetsFolder = dir.str();
    settings.registry = &registry;
    library = std::make_unique<ui::TemplateLibrary>(settings);
    EXPECT_TRUE(library->AddFromText(
        "chip", R"({"name": "Chip", "rect": {"size": [100, 50]},
                    "components": [{"type": "Image"}, {"type": "WakeCounter"}]})"));
    canvas = ui::CreateCanvas("Canvas");
  }

  // The library and the settings have to be in place before the step, as the pools are filled in
  // it. The host element is named "Pooler" and stays alive when only the component is destroyed.
  ObjectPooler* MakePooler(std::vector<PoolConfig> configs) {
    Element* host = engine.CreateElement("Pooler");
    auto* pooler = host->AddComponent<ObjectPooler>();
    pooler->library = library.get();
    pooler->PoolConfigs = std::move(configs);
    driver.Step();  // Start fills the pools
    return pooler;
  }

  testing::TempDir dir;
  Engine engine;
  HeadlessDriver driver{engine};
  ui::HeadlessScreen screen{1080, 2340};
  // The library is given a pointer to the registry, so the registry is declared first and
  // destroyed later.
  ui::ComponentRegistry registry;
  std::unique_ptr<ui::TemplateLibrary> library;
  ui::Canvas* canvas = nullptr;
};

TEST_F(ObjectPoolerTest, StartFillsEachPoolWithInactiveCopiesUnderThePooler) {
  // From the outside in, the braces are the list of settings, one setting, its template, and then
  // its size.
  ObjectPooler* pooler = MakePooler({{{"chip"}, 3}});
  EXPECT_EQ(ObjectPooler::Instance(), pooler);
  EXPECT_EQ(pooler->ReadyCount("chip"), 3u);
  Element* holder = pooler->element()->Find("Pool");
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->childCount(), 3u);
  for (Element* copy : holder->children()) {
    EXPECT_FALSE(copy->activeSelf());
    // Never woken while waiting in the pool.
    EXPECT_EQ(copy->GetComponent<WakeCounter>()->enables, 0);
  }
}

TEST_F(ObjectPoolerTest, RequestHandsOutOldestFirstAndReleasedCopiesComeBackReactivated) {
  ObjectPooler* pooler = MakePooler({{{"chip"}, 2}});
  // Taken before any request, since requests move copies out of the holder. Its order is the order
  // in which they are expected back.
  std::vector<Element*> pooled = pooler->element()->Find("Pool")->children();

  Element* first = pooler->Request("chip", canvas->element());
  Element* second = pooler->Request("chip", canvas->element());
  EXPECT_EQ(first, pooled[0]);
  EXPECT_EQ(second, pooled[1]);
  EXPECT_EQ(first->parent(), canvas->element());
  EXPECT_TRUE(first->ActiveInHierarchy());
  EXPECT_EQ(pooler->ReadyCount("chip"), 0u);

  pooler->Release("chip", first);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->parent(), pooler->element()->Find("Pool"));
  EXPECT_EQ(pooler->ReadyCount("chip"), 1u);

  Element* again = pooler->Request("chip", canvas->element());
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again->ActiveInHierarchy());
  // Each hand-out wakes the copy once, so a reused copy shows 2 here where a fresh one would show
  // 1.
  EXPECT_EQ(again->GetComponent<WakeCounter>()->enables, 2);
  EXPECT_EQ(pooler->extraCopies(), 0u);
}

TEST_F(ObjectPoolerTest, DryOrMissingPoolMakesFreshCopiesWithOneWarningPerTemplate) {
  ObjectPooler* pooler = MakePooler({{{"chip"}, 1}});
  log::LogCapture capture;
  // Empties the pool of one, so the next two requests find it dry.
  Element* pooled = pooler->Request("chip", canvas->element());
  Element* extra1 = pooler->Request("chip", canvas->element());
  Element* extra2 = pooler->Request("chip", canvas->element());
  ASSERT_NE(extra1, nullptr);
  ASSERT_NE(extra2, nullptr);
  EXPECT_NE(extra1, pooled);
  EXPECT_NE(extra1, extra2);
  EXPECT_EQ(extra1->parent(), canvas->element());
  EXPECT_TRUE(extra1->ActiveInHierarchy());
  EXPECT_EQ(pooler->extraCopies(), 2u);
  // Two extra copies, but one warning: a list that keeps asking must not flood the log.
  EXPECT_EQ(capture.Count("no ready copy of 'chip'"), 1u);

  // The extra copies join the pool when released.
  pooler->Release("chip", extra1);
  pooler->Release("chip", extra2);
  // `pooled` is still in use, so the two ready copies are the extras, although the pool was set up
  // with one.
  EXPECT_EQ(pooler->ReadyCount("chip"), 2u);
}

TEST_F(ObjectPoolerTest, UnknownTemplateGivesNullAndAnError) {
  // No pool and no template of that name exist, so there is nothing to fall back on.
  ObjectPooler* pooler = MakePooler({});
  log::LogCapture capture;
  EXPECT_EQ(pooler->Request("nope", canvas->element()), nullptr);
  EXPECT_TRUE(capture.Contains("[ObjectPooler] cannot make a copy of 'nope'"));
}

TEST_F(ObjectPoolerTest, ReleasingTwiceDoesNotQueueTheCopyTwice) {
  ObjectPooler* pooler = MakePooler({{{"chip"}, 1}});
  Element* copy = pooler->Request("chip", canvas->element());
  log::LogCapture capture;
  pooler->Release("chip", copy);
  pooler->Release("chip", copy);
  // Releasing null must leave the count alone as well.
  pooler->Release("chip", nullptr);
  EXPECT_EQ(pooler->ReadyCount("chip"), 1u);
  EXPECT_TRUE(capture.Contains("already in the pool"));
  // Handed out once, not to two lists at the same time.
  EXPECT_EQ(pooler->Request("chip", canvas->element()), copy);
  EXPECT_NE(pooler->Request("chip", canvas->element()), copy);
}

TEST_F(ObjectPoolerTest, CopyDestroyedWhilePooledIsSkipped) {
  ObjectPooler* pooler = MakePooler({{{"chip"}, 2}});
  std::vector<Element*> pooled = pooler->element()->Find("Pool")->children();
  // Destruction waits for the end of the frame and no step follows before the request, so the
  // dying copy is still queued and has to be passed over.
  Element::Destroy(pooled[0]);
  EXPECT_EQ(pooler->Request("chip", canvas->element()), pooled[1]);
  driver.Step();
  EXPECT_EQ(pooler->ReadyCount("chip"), 0u);
}

TEST_F(ObjectPoolerTest, DestroyingThePoolerDestroysQueuedCopiesAndClearsInstance) {
  ObjectPooler* pooler = MakePooler({{{"chip"}, 2}});
  Element* out = pooler->Request("chip", canvas->element());
  // The first copy has been handed out, so the front child is the one still queued. A weak
  // reference is used because it can be checked after the copy is destroyed.
  WeakRef<Element> queued = pooler->element()->Find("Pool")->children().front();
  // Just the component goes, not its element, so the queued copies are not destroyed as children
  // of a dying host: the pooler has to do it.
  Component::Destroy(pooler);
  driver.Step();
  EXPECT_EQ(ObjectPooler::Instance(), nullptr);
  EXPECT_FALSE(queued);
  // A copy in use belongs to its list now.
  EXPECT_TRUE(WeakRef<Element>(out));
}

TEST_F(ObjectPoolerTest, TheLatestPoolerIsTheInstance) {
  EXPECT_EQ(ObjectPooler::Instance(), nullptr);
  ObjectPooler* first = MakePooler({});
  log::LogCapture capture;
  ObjectPooler* second = MakePooler({});
  EXPECT_EQ(ObjectPooler::Instance(), second);
  EXPECT_TRUE(capture.Contains("a second pooler was created"));
  // Destroying the one that is not the instance leaves the instance alone.
  Component::Destroy(first);
  driver.Step();
  // Instance is cleared by the pooler it points to, not by any pooler that is destroyed.
  EXPECT_EQ(ObjectPooler::Instance(), second);
}

TEST_F(ObjectPoolerTest, PoolSettingsFromAScene) {
  ASSERT_TRUE(library->AddFromText(
      "scene_pooler", R"({"name": "Pools", "components": [
        {"type": "ObjectPooler", "PoolConfigs": [{"template": "chip", "size": 4}]}]})"));
  Element* host = library->Instantiate("scene_pooler", nullptr);
  ASSERT_NE(host, nullptr);
  auto* pooler = host->GetComponent<ObjectPooler>();
  ASSERT_NE(pooler, nullptr);
  // The test never assigns the library here; instantiating the template does.
  EXPECT_EQ(pooler->library, library.get());
  driver.Step();
  EXPECT_EQ(pooler->ReadyCount("chip"), 4u);

  struct Bad {
    const char* configs;
    const char* message;
  };
  // Each of these must be refused when the text is added, before any instance exists. The same
  // template name can then serve for every case.
  const Bad cases[] = {
      {R"([{"template": "chip", "size": -1}])", "a pool size cannot be negative"},
      {R"([{"size": 2}])", "a pool setting needs a \"template\""},
      {R"([{"template": "nothing", "size": 2}])", "no template 'nothing'"},
      {R"([{"template": "chip", "count": 2}])", "unknown key"},
      {R"({"template": "chip"})", "expected an array"},
  };
  for (const Bad& c : cases) {
    log::LogCapture capture;
    // The settings are spliced in as raw JSON, so a case may also have the wrong shape, such as an
    // object in place of the array.
    const std::string text =
        std::string(R"({"name": "P", "components": [{"type": "ObjectPooler", "PoolConfigs": )") + c.configs + "}]}";
    EXPECT_FALSE(library->AddFromText("bad_pooler", text)) << c.configs;
    EXPECT_TRUE(capture.Contains(c.message)) << c.configs;
  }
}

}  // namespace
}  // namespace kx
