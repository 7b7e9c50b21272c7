/*
 * Checks how JSON layouts become element trees, and how mistakes in them are reported. The fixture
 * writes small layouts into a temporary assets folder and creates a template library over it on
 * first use. Tests then instantiate by name and compare the tree, its component fields and the
 * captured log with what the JSON said. A test component with one field of each bindable kind
 * stands in for what a subsystem would register. A parameterised suite feeds in one broken layout
 * per case and expects an exact place and reason, with no elements left over. The last test leaves
 * the fixture's folder and goes through the layouts in the build's assets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/log/log.h"
#include "testing/build_paths.h"
#include "testing/temp_dir.h"
#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

// An app component as a subsystem would register it.
struct Blinker : Component, ITemplateLoaded {
  float speed = 1;
  int count = 0;
  bool loud = false;
  std::string label;
  Color tint;
  Vector2 offset;
  Ease ease = Ease::Linear;
  // The JSON gives these references as element paths. A WeakRef to a component type needs that
  // component on the element the path reaches, while a WeakRef to Element takes the element
  // itself.
  WeakRef<Text> text;
  WeakRef<RectTransform> knob;
  WeakRef<Element> target;
  std::vector<WeakRef<Element>> targets;
  // Holds the name of another template as data; the tests expect "label" back here and no extra
  // element from it.
  TemplateName item;
  // Free-form JSON handed to the component unparsed, so nested content needs no fields of its own.
  LightJSON::JSONPtr extra;

  // Starts at -1, a value no layout here sets, so a test can tell "OnEnable never ran" from
  // "OnEnable ran with the default speed of 1".
  float speedAtEnable = -1;
  bool loaded = false;
  // Copies the speed at this moment, since looking at speed after loading could not show whether
  // it was set before or after enabling.
  void OnEnable() override { speedAtEnable = speed; }
  void OnTemplateLoaded() override { loaded = true; }
};

// Adds a private component registry and a temporary assets folder to the UI fixture, so each test
// sees just the layouts it writes itself.
class TemplateTest : public UiTest {
 protected:
  TemplateTest() {
    RegisterUiComponents(registry);
    // The strings are the keys the JSON must use, and an unlisted key is an error, as the
    // unknownField case shows. A new Blinker field therefore has to be bound here before a layout
    // can set it.
    registry.Register<Blinker>("Blinker")
        .Field("speed", &Blinker::speed)
        .Field("count", &Blinker::count)
        .Field("loud", &Blinker::loud)
        .Field("label", &Blinker::label)
        .Field("tint", &Blinker::tint)
        .Field("offset", &Blinker::offset)
        .Enum("ease", &Blinker::ease, EaseNames())
        .Ref("text", &Blinker::text)
        .Ref("knob", &Blinker::knob)
        .Ref("target", &Blinker::target)
        .Refs("targets", &Blinker::targets)
        .Field("item", &Blinker::item)
        .Field("extra", &Blinker::extra);
    // An ofstream does not create folders, so without this the layouts would silently fail to be
    // written and each load would report a missing template.
    std::filesystem::create_directories(dir.path() / "layouts" / "animators");
  }

  // Takes the name without its extension. The temporary stream closes at the end of the statement,
  // so the file is complete before the library reads it. Writing a name again after it was loaded
  // has no effect on the library, which keeps the parsed template.
  void Write(const std::string& name, const std::string& json) {
    std::ofstream(dir.path() / "layouts" / (name + ".json")) << json;
  }
  // Creates the library on the first call and returns the same one afterwards, so its cache and
  // lastError() carry over between calls within a test.
  TemplateLibrary& Library() {
    if (!library) {
      TemplateLibrarySettings settings;
      settings.assetsFolder = dir.str();
      settings.registry = &registry;
      library = std::make_unique<TemplateLibrary>(settings);
    }
    return *library;
  }

  kx::testing::TempDir dir;
  ComponentRegistry registry;
  // Declared last and so destroyed first: it holds a pointer to the registry above, which must
  // outlive it.
  std::unique_ptr<TemplateLibrary> library;
};

TEST_F(TemplateTest, BuildsTreeFieldsReferencesAndNestedTemplates) {
  Write("label", R"({
    "name": "Label", "rect": {"anchors": "stretch", "margins": [10, 0, 10, 0]},
    "components": [{"type": "Text", "text": "OK", "fontSize": 30, "color": "#ff0000"}]})");
  Write("button", R"({
    "name": "Button", "rect": {"anchors": "bottom", "size": [300, 100], "position": [0, 40]},
    "components": [{"type": "Image", "color": "accent"}, {"type": "Button"}],
    "children": [{"template": "label"}]})");
  // Reference paths start at the element that carries the component, so "Ok/Label" goes down
  // through the nested button, whose root is renamed from "Button" to "Ok" here. The overrides are
  // keyed by element path, then component type, then field.
  Write("screen", R"({
    "name": "Screen", "tag": "Popup", "rect": {"anchors": "stretch"},
    "components": [
      {"type": "Blinker", "speed": 2.5, "count": 3, "loud": true, "label": "hi", "tint": "#00ff0080",
       "offset": [4, -5], "ease": "quadOut", "text": "Ok/Label", "knob": "Ok", "target": "",
       "targets": ["Ok", "Ok/Label"], "item": "label", "extra": {"any": [1, 2]}}
    ],
    "children": [
      {"template": "button", "name": "Ok", "rect": {"position": [0, 80]},
       "overrides": {"Label": {"Text": {"text": "Play"}}}},
      {"name": "Hidden", "active": false, "components": [{"type": "Blinker", "target": "/Ok"}]}
    ]})");
  Element* screen = Library().Instantiate("screen", root());
  ASSERT_NE(screen, nullptr) << Library().lastError();
  EXPECT_EQ(screen->parent(), root());
  EXPECT_EQ(screen->tag(), "Popup");
  EXPECT_TRUE(screen->activeSelf());

  auto* blinker = screen->GetComponent<Blinker>();
  ASSERT_NE(blinker, nullptr);
  EXPECT_EQ(blinker->speed, 2.5f);
  EXPECT_EQ(blinker->speedAtEnable, 2.5f) << "fields are set before OnEnable";
  EXPECT_TRUE(blinker->loaded);
  EXPECT_EQ(blinker->count, 3);
  EXPECT_TRUE(blinker->loud);
  EXPECT_EQ(blinker->label, "hi");
  // The last two hex digits are alpha: 0x80 is 128.
  EXPECT_EQ(blinker->tint, Color::Bytes(0, 255, 0, 128));
  EXPECT_EQ(blinker->offset, Vector2(4, -5));
  EXPECT_EQ(blinker->ease, Ease::OutQuad);
  EXPECT_EQ(blinker->item.name, "label");
  ASSERT_TRUE(blinker->extra);
  EXPECT_EQ(LightJSON::JSON::Stringify(blinker->extra), R"({"any":[1,2]})");

  Element* ok = screen->Find("Ok");
  ASSERT_NE(ok, nullptr);
  Element* label = ok->Find("Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(blinker->text.Get(), label->GetComponent<Text>());
  EXPECT_EQ(blinker->knob.Get(), ok->GetComponent<RectTransform>());
  EXPECT_EQ(blinker->target.Get(), screen);
  ASSERT_EQ(blinker->targets.size(), 2u);
  EXPECT_EQ(blinker->targets[1].Get(), label);

  // The nested template's values, then the instance's changes on top.
  EXPECT_EQ(label->GetComponent<Text>()->text(), "Play");
  // The override named just the text, so the red from the label template stays.
  EXPECT_EQ(label->GetComponent<Text>()->color(), Color(1, 0, 0));
  EXPECT_EQ(ok->GetComponent<Image>()->color(), Palette::accent);
  RectTransform* okRect = RectOf(ok);
  // The instance's rect gave a position alone. Anchors and size still come from the button
  // template, while y goes from 40 to 80.
  EXPECT_EQ(okRect->anchorMin(), Vector2(0.5f, 0));
  EXPECT_EQ(okRect->sizeDelta(), Vector2(300, 100));
  EXPECT_EQ(okRect->anchoredPosition(), Vector2(0, 80));
  // The label stretches over the 300 x 100 button with margins of 10 left and right: 300 - 20 =
  // 280 wide. The rect is measured from its centre, so it starts at -140, -50.
  ExpectRect(RectOf(label)->rect(), {-140, -50, 280, 100});

  Element* hidden = screen->Find("Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(hidden->GetComponent<Blinker>()->target.Get(), ok) << "'/' starts at the template's root";
  EXPECT_EQ(hidden->GetComponent<Blinker>()->speedAtEnable, -1) << "inactive: no OnEnable";

  // Each instance is a fresh copy.
  Element* again = Library().Instantiate("screen", nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->parent(), nullptr);
  EXPECT_NE(again->Find("Ok"), ok);
  // References are resolved anew for each instance; one shared with the first copy would point at
  // screen instead.
  EXPECT_EQ(again->GetComponent<Blinker>()->target.Get(), again);
}

TEST_F(TemplateTest, ParsedTemplatesAreCached) {
  Write("item", R"({"name": "Item", "components": [{"type": "Image"}]})");
  ASSERT_NE(Library().Instantiate("item", root()), nullptr);
  // With the file gone, a further instance can come only from the template kept in memory.
  std::filesystem::remove(dir.path() / "layouts" / "item.json");
  EXPECT_NE(Library().Instantiate("item", root()), nullptr) << "no second read";
  // The typed form returns the component on the template's root element, or null with a logged
  // message when the root has none of that type.
  auto* image = Library().Instantiate<Image>("item", root());
  EXPECT_NE(image, nullptr);
  log::LogCapture capture;
  EXPECT_EQ(Library().Instantiate<Button>("item", root()), nullptr);
  EXPECT_TRUE(capture.Contains("the root of item has no Button"));
}

// One faulty layout and the error it must give. The name becomes part of the test's name, so it
// must be unique and free of spaces and punctuation.
struct BrokenCase {
  const char* name;
  const char* json;  // written as layouts/broken.json
  const char* message;
};

class BrokenTemplate : public TemplateTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTemplate, FailsAtLoadNamingFileAndPath) {
  const BrokenCase& c = GetParam();
  Write("broken", c.json);
  // These two helpers are written for each case, but matter just to those whose broken layout
  // nests "self" or "good".
  Write("self", R"({"name": "Self", "children": [{"template": "self"}]})");
  Write("good", R"({"name": "Good", "children": [{"name": "Inner", "components": [{"type": "Image"}]}]})");
  log::LogCapture capture;
  // Both counts are needed: a half-built tree could be left as a new root of the engine or as a
  // child of the requested parent.
  const size_t before = engine.rootCount();
  const size_t childrenBefore = root()->childCount();
  EXPECT_EQ(Library().Instantiate("broken", root()), nullptr);
  // A substring match, so a case may give just the telling part of a longer message.
  EXPECT_NE(Library().lastError().find(c.message), std::string::npos)
      << "error: " << Library().lastError() << "\nwanted: " << c.message;
  EXPECT_TRUE(capture.Contains(c.message)) << "logged";
  // Asking again must fail too: a faulty template may not enter the cache as if it had loaded.
  EXPECT_FALSE(Library().Load("broken"));
  // Runs a frame before counting, so the check also holds after the engine has stepped.
  driver.Step();
  EXPECT_EQ(engine.rootCount(), before);
  EXPECT_EQ(root()->childCount(), childrenBefore) << "nothing is left behind";
}

// Places in the messages are paths into the JSON with indices from 0: "/children/0/components/1"
// is the second component of the first child, here Wobbler after Image. For an inline controller
// the path inside it follows the path to it. The closing lambda turns each case's name into the
// test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTemplate,
    ::testing::Values(
        BrokenCase{"unknownComponent",
                   R"({"name": "Root", "children": [{"name": "A", "components": [{"type": "Image"}, {"type": "Wobbler"}]}]})",
                   "layouts/broken.json: /children/0/components/1: unknown component type 'Wobbler'"},
        BrokenCase{"unknownField", R"({"name": "Root", "components": [{"type": "Blinker", "speeed": 2}]})",
                   "layouts/broken.json: /components/0/speeed: 'Blinker' has no field 'speeed'"},
        BrokenCase{"badFieldType", R"({"name": "Root", "components": [{"type": "Blinker", "speed": "fast"}]})",
                   "layouts/broken.json: /components/0/speed: expected a number, found a text"},
        BrokenCase{"badEnum", R"({"name": "Root", "components": [{"type": "Text", "alignment": "sideways"}]})",
                   "layouts/broken.json: /components/0/alignment: unknown value 'sideways'"},
        BrokenCase{"badColour", R"({"name": "Root", "components": [{"type": "Image", "color": "mauvish"}]})",
                   "layouts/broken.json: /components/0/color: unknown colour 'mauvish'"},
        BrokenCase{"missingChild",
                   R"({"name": "Root", "children": [{"name": "A"}], "components": [{"type": "Blinker", "text": "A/Label"}]})",
                   "layouts/broken.json: /components/0/text: no element 'Label' below 'A' (path 'A/Label')"},
        BrokenCase{"refLeavesTemplate", R"({"name": "Root", "components": [{"type": "Blinker", "target": ".."}]})",
                   "layouts/broken.json: /components/0/target: path '..' leaves the template"},
        BrokenCase{"refToMissingComponent",
                   R"({"name": "Root", "children": [{"name": "A"}], "components": [{"type": "Blinker", "text": "A"}]})",
                   "layouts/broken.json: /components/0/text: element 'A' has no Text"},
        BrokenCase{"unknownTemplate", R"({"name": "Root", "children": [{"template": "nowhere"}]})",
                   "layouts/broken.json: /children/0/template: no template 'nowhere'"},
        BrokenCase{"containsItself", R"({"name": "Root", "children": [{"template": "self"}]})",
                   "template 'self' contains itself"},
        BrokenCase{"overrideMissingElement",
                   R"({"name": "Root", "children": [{"template": "good", "overrides": {"Outer": {"Image": {}}}}]})",
                   "layouts/broken.json: /children/0/overrides/Outer/Image: no element 'Outer' in template 'good'"},
        BrokenCase{"overrideMissingComponent",
                   R"({"name": "Root", "children": [{"template": "good", "overrides": {"Inner": {"Text": {"text": "x"}}}}]})",
                   "element 'Inner' has no Text"},
        BrokenCase{"badRect", R"({"name": "Root", "rect": {"anchors": "middle"}})",
                   "layouts/broken.json: /rect/anchors: unknown anchor preset 'middle'"},
        BrokenCase{"namelessElement", R"({"name": "Root", "children": [{"components": []}]})",
                   "layouts/broken.json: /children/0/name: an element needs a name"},
        BrokenCase{"badController",
                   R"({"name": "Root", "components": [{"type": "Animator", "controller": {"states": [{"name": "A"}], "defaultState": "Z"}}]})",
                   "layouts/broken.json: /components/0/controller: animation controller: /defaultState: no state named 'Z'"},
        BrokenCase{"missingController", R"({"name": "Root", "components": [{"type": "Animator", "controller": "nope"}]})",
                   "no animation controller 'nope' (layouts/animators/nope.json cannot be read)"},
        BrokenCase{"missingPicture", R"({"name": "Root", "components": [{"type": "Image", "sprite": "images/none.png"}]})",
                   "layouts/broken.json: /components/0/sprite: cannot open"},
        BrokenCase{"pictureOutsideAssets", R"({"name": "Root", "components": [{"type": "Image", "sprite": "../x.png"}]})",
                   "picture path '../x.png' must stay inside the assets folder"},
        BrokenCase{"notJson", R"({"name": "Root", )", "layouts/broken.json: not valid JSON"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(TemplateTest, UnknownNamesAndUnsafeNames) {
  log::LogCapture capture;
  EXPECT_EQ(Library().Instantiate("missing", root()), nullptr);
  EXPECT_TRUE(capture.Contains("no template 'missing' (layouts/missing.json cannot be read)"));
  // Refused for the form of the name, with a different message from the one for a well-formed name
  // that has no file.
  EXPECT_EQ(Library().Instantiate("../etc/passwd", root()), nullptr);
  EXPECT_TRUE(capture.Contains("not a valid template name"));
  EXPECT_FALSE(Library().Has("../etc/passwd"));
}

TEST_F(TemplateTest, TemplatesFromText) {
  EXPECT_TRUE(Library().AddFromText("generated", R"({"name": "Gen", "components": [{"type": "CanvasGroup", "alpha": 0.5}]})"));
  Element* e = Library().Instantiate("generated", root());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetComponent<CanvasGroup>()->alpha, 0.5f);
  log::LogCapture capture;
  // Text is checked when it is added, without waiting for an instance. The error shows
  // "<text:bad>" where a layout read from disk would show its file.
  EXPECT_FALSE(Library().AddFromText("bad", R"({"name": "Bad", "components": [{"type": "Nope"}]})"));
  EXPECT_TRUE(capture.Contains("<text:bad>: /components/0: unknown component type 'Nope'"));
}

TEST_F(UiTest, ShippedTemplatesAllLoad) {
  // Used twice: to decide which failures may not be skipped, and at the end to prove that each of
  // these layouts was really found.
  const std::set<std::string> kEngineTemplates = {"popup_frame", "sample_button", "sample_chip", "sample_panel",
                                                  "transition_overlay"};
  TemplateLibrary library({std::string(kx::testing::BinaryDir()) + "/assets"});
  size_t count = 0;
  size_t engineTemplatesSeen = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(kx::testing::BinaryDir()) + "/assets/layouts")) {
    if (entry.path().extension() != ".json") continue;
    const std::filesystem::path relative =
        std::filesystem::relative(entry.path(), std::string(kx::testing::BinaryDir()) + "/assets/layouts");
    std::string error;
    // Files below "animators" are controllers, not element trees, and go through their own loader,
    // which gets the bare file name without folder or extension.
    if (relative.begin()->string() == "animators") {
      EXPECT_TRUE(library.LoadController(relative.stem().string(), error)) << error;
    } else {
      std::string name = relative.string();
      // Drops the five characters of ".json", which the extension check above guarantees are
      // there: "popup_frame.json" becomes "popup_frame". A subfolder stays part of the name.
      name.resize(name.size() - 5);
      const bool loaded = library.Load(name);
      // The app's templates hold the app's components, which register with
      // the app's libraries and not in this binary: the app's tests load
      // those. Every other mistake counts, and the engine's own templates
      // must load here.
      if (!loaded && !kEngineTemplates.count(name) &&
          library.lastError().find("unknown component type") != std::string::npos) {
        // Skipped layouts are neither instantiated nor counted.
        continue;
      }
      EXPECT_TRUE(loaded) << library.lastError();
      Element* e = library.Instantiate(name, root());
      EXPECT_NE(e, nullptr) << name;
      // Adds 1 for a name in the set and 0 otherwise.
      engineTemplatesSeen += kEngineTemplates.count(name);
    }
    ++count;
  }
  // Guards against a folder without usable layouts, where the loop would pass without checking
  // anything.
  EXPECT_GT(count, 0u);
  EXPECT_EQ(engineTemplatesSeen, kEngineTemplates.size());
  // The transition overlay reaches Transition_Wait once asked to cover.
  Element* overlay = library.Instantiate("transition_overlay", root());
  ASSERT_NE(overlay, nullptr);
  Animator* animator = overlay->GetComponent<Animator>();
  EXPECT_TRUE(animator->IsInState("Transition_Idle"));
  // Setting the flag alone moves nothing; the state changes as the driver steps through virtual
  // time, and 0.4 seconds must be enough for each direction.
  animator->SetBool("ShowTransition", true);
  driver.StepSeconds(0.4);
  EXPECT_TRUE(animator->IsInState("Transition_Wait"));
  // While the screen is covered the overlay must also catch input, so that nothing beneath it can
  // be pressed.
  EXPECT_TRUE(overlay->GetComponent<CanvasGroup>()->blocksRaycasts);
  animator->SetBool("ShowTransition", false);
  driver.StepSeconds(0.4);
  EXPECT_TRUE(animator->IsInState("Transition_Idle"));
}

}  // namespace
}  // namespace kx::ui::testing
