/*
 * Checks the element tree: lookups by path, name and component type, the order of siblings, moves
 * between parents, weak references and scene loading. Most tests build a small tree in the
 * fixture's engine and query it directly. Where the end of a frame matters, driver.Step() runs
 * one, since destroyed elements and requested scenes are dealt with there and not at the call.
 * Recorder components write their lifecycle calls into the shared journal, whose order is then
 * compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/engine/recorder.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/type_name.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::Recorder;

std::vector<std::string> Names(const std::vector<Element*>& elements) {
  std::vector<std::string> out;
  for (Element* e : elements) out.push_back(e->name());
  return out;
}

class EngineHierarchyTest : public ::testing::Test {
 protected:
  Journal journal;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  HeadlessDriver driver{engine};
};

TEST_F(EngineHierarchyTest, FindPathWalksNamesBelowTheElement) {
  Element* root = engine.CreateElement("root");
  Element* a = root->CreateChild("a");
  Element* b = a->CreateChild("b");
  Element* c = b->CreateChild("c");
  a->CreateChild("b2");
  // Empty parts of a path are skipped, so "a//b/c" and "/a/b/" work like "a/b/c" and "a/b", and an
  // empty path gives the starting element. Each name must be a direct child of the one before: "b"
  // alone finds nothing, as b lies below a.
  struct Case {
    const char* path;
    Element* expected;
  } cases[] = {
      {"a", a}, {"a/b", b}, {"a/b/c", c}, {"a//b/c", c}, {"/a/b/", b}, {"", root}, {"b", nullptr}, {"a/x/c", nullptr},
      {"a/b/c/d", nullptr},
  };
  for (const auto& k : cases) EXPECT_EQ(root->FindPath(k.path), k.expected) << "path '" << k.path << "'";
  // Here the path begins with the root's own name, which FindPath leaves out. Path() gives the
  // form that this lookup takes.
  EXPECT_EQ(engine.Find("root/a/b/c"), c);
  EXPECT_EQ(engine.Find("root"), root);
  EXPECT_EQ(engine.Find("nothere/a"), nullptr);
  EXPECT_EQ(c->Path(), "root/a/b/c");
}

// Two elements share the name "target". The deep search finishes the branch of "first" before it
// looks at the next child, so it meets the deeper one first.
TEST_F(EngineHierarchyTest, FindLooksAtDirectChildrenAndFindDeepDepthFirst) {
  Element* root = engine.CreateElement("root");
  Element* first = root->CreateChild("first");
  Element* deepTarget = first->CreateChild("target");
  Element* shallowTarget = root->CreateChild("target");
  deepTarget->SetActive(false);  // lookups see inactive elements
  EXPECT_EQ(root->Find("target"), shallowTarget);
  EXPECT_EQ(root->FindDeep("target"), deepTarget);
  EXPECT_EQ(root->Find("missing"), nullptr);
  EXPECT_EQ(root->FindDeep("missing"), nullptr);
}

TEST_F(EngineHierarchyTest, SiblingIndexMovesWithinTheParent) {
  Element* p = engine.CreateElement("p");
  for (const char* n : {"a", "b", "c", "d"}) p->CreateChild(n);
  // The cases build on each other, each starting from the order the last one left. The index is
  // the place after the move: "a" to 2 in a, b, c, d gives b, c, a, d. Indexes out of range go to
  // the nearest end, so 99 means last and -5 means first.
  struct Case {
    const char* who;
    int to;
    std::vector<std::string> order;
  } cases[] = {
      {"a", 2, {"b", "c", "a", "d"}},   {"a", 0, {"a", "b", "c", "d"}},  {"d", 1, {"a", "d", "b", "c"}},
      {"a", 99, {"d", "b", "c", "a"}},  {"c", -5, {"c", "d", "b", "a"}}, {"b", 2, {"c", "d", "b", "a"}},
  };
  for (const auto& k : cases) {
    p->Find(k.who)->SetSiblingIndex(k.to);
    EXPECT_EQ(Names(p->children()), k.order) << k.who << " to " << k.to;
  }
  EXPECT_EQ(p->Find("b")->GetSiblingIndex(), 2);
  p->Find("b")->SetAsFirstSibling();
  p->Find("c")->SetAsLastSibling();
  EXPECT_THAT(Names(p->children()), ElementsAre("b", "d", "a", "c"));
}

TEST_F(EngineHierarchyTest, SetParentPlacesAtAnIndexAndRefusesCycles) {
  Element* p = engine.CreateElement("p");
  p->CreateChild("a");
  p->CreateChild("b");
  Element* x = engine.CreateElement("x");
  Element* xChild = x->CreateChild("xc");
  // The move also takes x out of the engine's list of roots, so an element is not listed in two
  // places.
  x->SetParent(p, 1);
  EXPECT_THAT(Names(p->children()), ElementsAre("a", "x", "b"));
  EXPECT_THAT(Names(engine.roots()), ElementsAre("p"));

  log::LogCapture capture;
  // xc lies below p, so this move would cut the whole branch off in a ring. It is refused with a
  // log message, and p stays a root.
  p->SetParent(xChild);
  EXPECT_TRUE(capture.Contains("cannot move 'p' under itself or its descendant 'p/x/xc'"));
  EXPECT_EQ(p->parent(), nullptr);
  p->SetParent(p);
  EXPECT_EQ(p->parent(), nullptr);

  // Without a parent the index counts among the roots, which puts x before p.
  x->SetParent(nullptr, 0);
  EXPECT_THAT(Names(engine.roots()), ElementsAre("x", "p"));
  EXPECT_EQ(x->GetSiblingIndex(), 0);
}

TEST_F(EngineHierarchyTest, ComponentLookups) {
  struct Marker : Component {};
  struct Other : Component {};
  Element* root = engine.CreateElement("root");
  Element* hidden = root->CreateChild("hidden");
  Element* leaf = hidden->CreateChild("leaf");
  Element* visible = root->CreateChild("visible");
  auto* inHidden = leaf->AddComponent<Marker>();
  auto* inVisible = visible->AddComponent<Marker>();
  auto* onRoot = root->AddComponent<Other>();
  // The leaf itself stays switched on, but its inactive parent hides it from the default lookups
  // below.
  hidden->SetActive(false);

  EXPECT_EQ(root->GetComponentInChildren<Marker>(), inVisible);
  // With true, inactive elements count too, and the search reaches the hidden branch first because
  // it was created before "visible".
  EXPECT_EQ(root->GetComponentInChildren<Marker>(true), inHidden);
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
  EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
  EXPECT_EQ(leaf->GetComponentInParent<Other>(), onRoot);
  // The search upwards begins with the element itself, so the leaf finds its own marker.
  EXPECT_EQ(leaf->GetComponentInParent<Marker>(), inHidden);
  EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
  visible->AddComponent<Marker>();
  EXPECT_EQ(visible->GetComponents<Marker>().size(), 2u);
  // A component's lookup goes to its element and returns the first match, here the marker added
  // before the second one.
  EXPECT_EQ(inVisible->GetComponent<Marker>(), inVisible);
  EXPECT_EQ(root->GetComponent<Component>(), onRoot);  // base-class lookups work
}

TEST_F(EngineHierarchyTest, FindObjectsOfTypeSkipsInactiveAndDying) {
  struct Marker : Component {};
  Element* a = engine.CreateElement("a");
  Element* b = engine.CreateElement("b");
  Element* c = engine.CreateElement("c");
  auto* ma = a->AddComponent<Marker>();
  auto* mb = b->AddComponent<Marker>();
  c->AddComponent<Marker>();
  b->SetActive(false);
  // The element stays until the end of the frame, yet it is left out from now on, even when
  // inactive ones are asked for.
  Element::Destroy(c);
  EXPECT_THAT(engine.FindObjectsOfType<Marker>(), ElementsAre(ma));
  EXPECT_THAT(engine.FindObjectsOfType<Marker>(true), ElementsAre(ma, mb));
  EXPECT_EQ(engine.FindObjectOfType<Marker>(), ma);
}

TEST_F(EngineHierarchyTest, WeakRefsReadNullOnceTheTargetIsGone) {
  Element* e = engine.CreateElement("e");
  auto* r = e->AddComponent<Recorder>(&journal, "r");
  // The references cover an element, a component, a conversion to the base class and a copy. None
  // of them keeps its target alive, and each has to notice the end by itself.
  WeakRef<Element> element = e;
  WeakRef<Recorder> recorder = r;
  WeakRef<Component> asBase = recorder;
  WeakRef<Element> copy = element;
  EXPECT_EQ(asBase.Get(), r);
  EXPECT_TRUE(element == e);
  Element::Destroy(e);
  EXPECT_TRUE(element);  // still there during the frame
  driver.Step();
  EXPECT_FALSE(element);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(recorder);
  EXPECT_FALSE(asBase);
  EXPECT_TRUE(recorder == nullptr);
}

TEST_F(EngineHierarchyTest, SceneLoadKeepsPersistentRootsAndBuildsAtTheEndOfTheFrame) {
  int builds = 0;
  SceneManager::RegisterScene("menu", [&](Engine& e) {
    ++builds;
    e.CreateElement("menu-root")->AddComponent<Recorder>(&journal, "menu");
  });
  Element* kept = engine.CreateElement("kept");
  kept->AddComponent<Recorder>(&journal, "kept");
  kept->DontDestroyOnLoad();
  Element* dropped = engine.CreateElement("dropped");
  dropped->AddComponent<Recorder>(&journal, "dropped");
  WeakRef<Element> droppedRef = dropped;
  // This frame gets the first calls of both recorders out of the way. Take then empties the
  // journal, so the list below holds the frame of the load and nothing earlier.
  driver.Step();
  journal.Take();

  // The call only accepts the request: the builder has not run when it returns.
  EXPECT_TRUE(SceneManager::LoadScene("menu"));
  EXPECT_EQ(builds, 0);
  driver.Step();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "menu");
  EXPECT_FALSE(droppedRef);
  EXPECT_THAT(Names(engine.roots()), ElementsAre("kept", "menu-root"));
  auto lines = journal.Take();
  // The old scene still gets its full frame, the dropped root included. It is torn down before the
  // new scene is built, so the two do not overlap. The menu wakes at once, but its Start is left
  // for the next frame.
  EXPECT_THAT(lines, ElementsAre("kept:Update", "dropped:Update", "kept:LateUpdate", "dropped:LateUpdate",
                                 "dropped:OnDisable", "dropped:OnDestroy", "menu:Awake", "menu:OnEnable"));
  driver.Step();
  // Index 0 means that Start comes before the first Update of that frame, also that of the kept
  // root.
  EXPECT_EQ(journal.IndexOf("menu:Start"), 0);

  log::LogCapture capture;
  EXPECT_FALSE(SceneManager::LoadScene("nowhere"));
  EXPECT_TRUE(capture.Has(log::Level::Error, "[SceneManager] LoadScene - unknown scene 'nowhere'"));
}

TEST_F(EngineHierarchyTest, DontDestroyOnLoadOnAChildWarns) {
  log::LogCapture capture;
  Element* child = engine.CreateElement("p")->CreateChild("c");
  // Scene loading keeps or drops whole roots, so the request is refused on a child, and the
  // message names it by its path.
  child->DontDestroyOnLoad();
  EXPECT_TRUE(capture.Contains("'p/c' is not a root"));
}

TEST(EngineTypeNameTest, NamesAreDemangledWithoutNamespaces) {
  EXPECT_EQ(ReadableTypeName<Engine>(), "Engine");
  EXPECT_EQ(ReadableTypeName<testing::Recorder>(), "Recorder");
  // The namespace is removed inside the template argument as well, not just at the front.
  EXPECT_EQ(ReadableTypeName<WeakRef<Element>>(), "WeakRef<Element>");
  EXPECT_EQ(ReadableTypeName<int>(), "int");
  // A type local to a function carries that function in its demangled name, which has to go too.
  struct Local {};
  EXPECT_EQ(ReadableTypeName<Local>(), "Local");
}

}  // namespace
}  // namespace kx
