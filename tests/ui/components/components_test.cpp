/*
 * Tests the interface components on small element trees built under the fixture's root().
 * Components do their work when they start or on later frames, so a test adds them, sets their
 * fields, calls driver.Step() and then reads what changed on the rectangle, image, slider or
 * scroll view. Pure calculations such as ScaleFor, Pulse and Rand are checked without a tree. Some
 * tests use RunSleeping instead, where frames run just when something is due, to show that a
 * component wakes the loop by itself. The last test builds a whole panel from JSON to check type
 * names, fields and references.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/audio/audio_clip_container.h"
#include "app/audio/audio_manager.h"
#include "platform/engine/time.h"
#include "platform/haptics/vibration.h"
#include "platform/log/log.h"
#include "platform/ui/ui_fixture.h"
#include "ui/components/background_image.h"
#include "ui/components/block_scroll_enought_space.h"
#include "ui/components/icon_list.h"
#include "ui/components/inner_gradient.h"
#include "ui/components/interface_components.h"
#include "ui/components/load_scene.h"
#include "ui/components/loading_panel_controller.h"
#include "ui/components/pooled_button.h"
#include "ui/components/shader_uniforms.h"
#include "ui/components/skewed_rectangle.h"
#include "ui/components/slider_seeker.h"
#include "ui/components/texture_per_platform.h"
#include "ui/components/toggle_item.h"

namespace kx {
namespace {

using ui::Color;
using ui::Vector2;
using ui::testing::PointerAt;

class ComponentsTest : public ui::testing::UiTest {};

// The scale is the larger screen side over the 1024-unit picture, divided by the canvas factor:
// 2340 / 1024 / 2 = 1.1426. The last row has a factor of 0, which must give 1 and not a division
// by zero.
TEST_F(ComponentsTest, BackgroundScaleFactor) {
  struct Case {
    int width, height;
    float factor, scale;
  };
  for (Case c : {Case{1080, 2340, 2, 2340.0f / 1024 / 2}, Case{2048, 1024, 1, 2}, Case{1024, 768, 0, 1}}) {
    EXPECT_NEAR(BackgroundImage::ScaleFor(c.width, c.height, c.factor), c.scale, 1e-4f)
        << c.width << "x" << c.height << " factor " << c.factor;
  }
  // Same case as the first row, with the result written out so that it does not depend on the
  // row's own arithmetic.
  EXPECT_NEAR(BackgroundImage::ScaleFor(1080, 2340, 2), 1.1426f, 1e-4f);
}

TEST_F(ComponentsTest, BackgroundScalesItsRectangleWhenItStarts) {
  canvas->scaleFactorOverride = 2;
  ui::RectTransform* rect = Box(root(), "Background", {0, 0}, {1024, 1024});
  rect->element()->AddComponent<BackgroundImage>();
  // Still unscaled: the component acts when it starts, which happens in the step below and not in
  // AddComponent.
  EXPECT_EQ(rect->localScale().x, 1.0f);
  driver.Step();
  EXPECT_NEAR(rect->localScale().x, 1.1426f, 1e-4f);
  EXPECT_NEAR(rect->localScale().y, 1.1426f, 1e-4f);
}

TEST_F(ComponentsTest, SelectIcon) {
  auto* image = Box(root(), "Icon", {0, 0}, {64, 64})->element()->AddComponent<ui::Image>();
  auto* list = image->element()->AddComponent<IconList>();
  list->TargetImage = image;
  auto show = ui::Texture::Solid(2, 2, Color::white(), "show");
  auto play = ui::Texture::Solid(2, 2, Color::white(), "play");
  auto playAgain = ui::Texture::Solid(2, 2, Color::white(), "play2");
  list->Icons = {{"show", show}, {"play", play}, {"play", playAgain}};

  EXPECT_TRUE(list->SelectIcon("play"));
  ASSERT_TRUE(image->sprite());
  EXPECT_EQ(image->sprite()->texture, play) << "the first descriptor of a name wins";

  // Opened after the successful selection, so it holds just what the failing lookup logs.
  log::LogCapture capture;
  EXPECT_FALSE(list->SelectIcon("enter"));
  EXPECT_TRUE(capture.Has(log::Level::Error, "No icon found matching the name 'enter'"));
  EXPECT_EQ(image->sprite()->texture, play) << "an unknown name leaves the image as it was";
  EXPECT_FALSE(list->SelectIcon("Play")) << "names match exactly";
}

TEST_F(ComponentsTest, TexturePerPlatform) {
  auto* image = Box(root(), "Picture", {0, 0}, {64, 64})->element()->AddComponent<ui::Image>();
  auto* perPlatform = image->element()->AddComponent<TexturePerPlatform>();
  // Called directly, without a frame. With no texture set it must leave the sprite empty.
  perPlatform->Apply();
  EXPECT_FALSE(image->sprite()) << "nothing set, nothing changed";
  perPlatform->AndroidTexture = ui::Texture::Solid(2, 2, Color::white(), "phone");
  perPlatform->Apply();
  ASSERT_TRUE(image->sprite());
  EXPECT_EQ(image->sprite()->texture, perPlatform->AndroidTexture);
}

// Each pulse component is exp(-c * frac(s * t)), with speeds s of 8, 3 and 4.6 and decays c of
// 1.5, 2.4 and 1.2. At t = 0 the fractions are 0, so the first three components are exp(0) = 1;
// the fourth stays 0.
TEST_F(ComponentsTest, ShaderUniformValues) {
  auto near = [](const ui::Vector4& a, const ui::Vector4& b) {
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << "component " << i;
  };
  near(ShaderUniforms::Pulse(0), {1, 1, 1, 0});
  near(ShaderUniforms::Rand(0), {0, 0, 0, 0});
  // t = 0.3: frac(2.4) = 0.4, frac(0.9) = 0.9, frac(1.38) = 0.38; k = 2.
  near(ShaderUniforms::Pulse(0.3), {std::exp(-1.5f * 0.4f), std::exp(-2.4f * 0.9f), std::exp(-1.2f * 0.38f), 0});
  // Rand depends on k, the whole part of 8 * t, and not on t itself. The times 0.3, 0.251 and
  // 0.374 give 2.4, 2.008 and 2.992, so k is 2 for all three and their values agree.
  near(ShaderUniforms::Rand(0.3), {6.28f * 0.49368f, 6.28f * 0.29584f, 6.28f * 0.89024f, 0});
  // The phases hold for an eighth of a second.
  near(ShaderUniforms::Rand(0.251), ShaderUniforms::Rand(0.374));
}

TEST_F(ComponentsTest, ShaderUniformsPublishEveryFrame) {
  // The globals are shared by the whole process; clearing them keeps values published by another
  // test from passing here.
  ui::ShaderGlobals::Clear();
  Box(root(), "Effects", {0, 0}, {10, 10})->element()->AddComponent<ShaderUniforms>();
  driver.StepSeconds(0.5);
  // Read after the last frame and before any other, so it is the time the component published
  // with.
  const double t = Time::time();
  ui::Vector4 pulse = ui::ShaderGlobals::GetVector("spectrumPulse");
  ui::Vector4 rand = ui::ShaderGlobals::GetVector("spectrumRand");
  EXPECT_NEAR(pulse[1], ShaderUniforms::Pulse(t)[1], 1e-5f);
  EXPECT_NEAR(rand[0], ShaderUniforms::Rand(t)[0], 1e-5f);
  // Rules out a match of zeros with zeros, which is what Rand gives at time 0.
  EXPECT_GT(rand[0] + rand[1] + rand[2], 0.0f);
}

// Plain pointers into the element tree; they are invalid once the slider's element has been
// destroyed.
struct SeekerTree {
  ui::Slider* slider;
  ui::RectTransform* seeker;
};

class SeekerTest : public ui::testing::UiTest {
 protected:
  // A 400-unit slider centred on the screen; the seeker fills it.
  SeekerTree Build(Vector2 seekerPivot) {
    ui::RectTransform* sliderRect = Box(root(), "Slider", {0, 0}, {400, 40});
    auto* slider = sliderRect->element()->AddComponent<ui::Slider>();
    ui::RectTransform* seeker = Box(sliderRect->element(), "Seeker", {0, 0}, {1, 1}, seekerPivot, {0, 0}, {0, 0});
    seeker->element()->AddComponent<ui::Image>();
    seeker->element()->AddComponent<SliderSeeker>();
    // Lets the slider and the seeker start before a test taps them.
    driver.Step();
    return {slider, seeker};
  }
};

// The tap at x = 440 lies 100 units into the 340..740 span, and 100 / 400 = 0.25. Repeating it
// with three pivots shows that the value is measured from the left edge, wherever the seeker's
// pivot is.
TEST_F(SeekerTest, TapSetsTheValueFromTheLeftEdge) {
  for (Vector2 pivot : {Vector2{0, 0.5f}, Vector2{0.5f, 0.5f}, Vector2{1, 0}}) {
    SCOPED_TRACE(testing::PrintToString(pivot));
    SeekerTree tree = Build(pivot);
    // The slider spans x 340..740 on screen.
    ui::PointerEventData down = PointerAt({440, 1170});
    tree.seeker->element()->GetComponent<SliderSeeker>()->OnPointerDown(down);
    EXPECT_NEAR(tree.slider->value(), 0.25f, 1e-4f);
    Element::Destroy(tree.slider->element());
    // The step lets the destruction take effect before the next round builds its own slider.
    driver.Step();
  }
}

TEST_F(SeekerTest, NotInteractableGroupBlocksTheSeek) {
  SeekerTree tree = Build({0, 0.5f});
  // The same tap would set 0.25 if it got through, so 0.9 makes a seek that was not blocked
  // visible.
  tree.slider->SetValue(0.9f);
  // The group sits on the slider, the seeker's parent, so the lock has to reach the seeker from
  // above.
  auto* group = tree.slider->element()->AddComponent<ui::CanvasGroup>();
  group->interactable = false;
  ui::PointerEventData down = PointerAt({440, 1170});
  tree.seeker->element()->GetComponent<SliderSeeker>()->OnPointerDown(down);
  EXPECT_NEAR(tree.slider->value(), 0.9f, 1e-4f);
}

// Larger means strictly larger: 501 in a 500 viewport scrolls, 500 does not. Just the axis in use
// counts, so a width of 900 leaves a vertical view still. Scrolling and the scrollbar are switched
// on and off together.
TEST_F(ComponentsTest, ScrollOnlyWhenTheContentIsLarger) {
  struct Case {
    const char* label;
    bool vertical;
    Vector2 content;
    bool scrolls;
  };
  // The viewport is 300 x 500.
  const Case cases[] = {
      {"taller content", true, {300, 501}, true},
      {"exactly as tall", true, {300, 500}, false},
      {"shorter", true, {300, 200}, false},
      {"wider but vertical", true, {900, 200}, false},
      {"horizontal, wider", false, {301, 500}, true},
      {"horizontal, as wide", false, {300, 900}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ui::RectTransform* view = Box(root(), "Scroll", {0, 0}, {300, 500});
    auto* scroll = view->element()->AddComponent<ui::ScrollRect>();
    ui::RectTransform* content = Box(view->element(), "Content", {0, 0}, c.content);
    ui::RectTransform* barRect = Box(view->element(), "Bar", {0, 0}, {10, 500});
    auto* bar = barRect->element()->AddComponent<ui::Scrollbar>();
    scroll->content = content;
    scroll->vertical = c.vertical;
    scroll->horizontal = !c.vertical;
    if (c.vertical) {
      scroll->verticalScrollbar = bar;
    } else {
      scroll->horizontalScrollbar = bar;
    }
    view->element()->AddComponent<BlockScrollEnoughtSpace>();
    driver.Step();
    driver.Step();
    EXPECT_EQ(scroll->enabled(), c.scrolls);
    EXPECT_EQ(barRect->element()->activeSelf(), c.scrolls);

    // The rule follows the content as it changes.
    content->SetSizeDelta(c.scrolls ? Vector2{10, 10} : Vector2{1000, 1000});
    // 10 x 10 fits the viewport and 1000 x 1000 exceeds it both ways, so each row flips. The rule
    // therefore has to keep running while the scroll view is disabled and the bar inactive, or it
    // could not turn them back on.
    driver.Step();
    EXPECT_EQ(scroll->enabled(), !c.scrolls);
    EXPECT_EQ(barRect->element()->activeSelf(), !c.scrolls);
    Element::Destroy(view->element());
    driver.Step();
  }
}

// On a frame loop that sleeps while nothing is due, the rule still follows
// the content, and the screen then lets the loop sleep again.
TEST_F(ComponentsTest, ScrollRuleFollowsTheContentWhileTheLoopSleeps) {
  ui::RectTransform* view = Box(root(), "Scroll", {0, 0}, {300, 500});
  auto* scroll = view->element()->AddComponent<ui::ScrollRect>();
  ui::RectTransform* content = Box(view->element(), "Content", {0, 0}, {300, 200});
  scroll->content = content;
  scroll->horizontal = false;
  view->element()->AddComponent<BlockScrollEnoughtSpace>();
  ui::testing::RunSleeping(engine, driver, 1);
  ASSERT_FALSE(scroll->enabled());
  // Infinity means no frame is due at all, so the component must not keep the loop awake to poll
  // the content size.
  EXPECT_EQ(engine.SecondsToNextFrame(), std::numeric_limits<double>::infinity());

  // 900 exceeds the 500 viewport. With the loop asleep, this size change is what has to wake it.
  content->SetSizeDelta({300, 900});
  ui::testing::RunSleeping(engine, driver, 1);
  EXPECT_TRUE(scroll->enabled());
  EXPECT_EQ(engine.SecondsToNextFrame(), std::numeric_limits<double>::infinity());
}

// A pooled button moved under a locked group shows it at once, also when
// the frame loop sleeps.
TEST_F(ComponentsTest, PooledButtonFollowsItsNewParentWhileTheLoopSleeps) {
  ui::RectTransform* rect = Box(root(), "Pooled", {0, 0}, {200, 100});
  rect->element()->AddComponent<ui::Image>();
  auto* button = rect->element()->AddComponent<PooledButton>();
  Element* locked = ui::CreateUiElement(root(), "Locked");
  // The lock is on the new parent and the button's own settings stay untouched, so the Disabled
  // state below can come just from the move.
  locked->AddComponent<ui::CanvasGroup>()->interactable = false;
  ui::testing::RunSleeping(engine, driver, 1);
  EXPECT_EQ(engine.SecondsToNextFrame(), std::numeric_limits<double>::infinity());

  rect->element()->SetParent(locked);
  // Zero idle time asks for a frame right away; without it the sleeping loop would not show the
  // new state.
  EXPECT_EQ(button->IdleSeconds(), 0);
  ui::testing::RunSleeping(engine, driver, 1);
  EXPECT_EQ(button->currentSelectionState(), ui::SelectionState::Disabled);
  EXPECT_EQ(button->targetGraphic->tint(), button->colors.disabledColor) << "shown at once, no fade";
  EXPECT_EQ(engine.SecondsToNextFrame(), std::numeric_limits<double>::infinity());
}

TEST_F(ComponentsTest, LoadSceneLoadsItsSceneOnStart) {
  bool built = false;
  // The builder just sets a flag, which tells a scene that was really built from one that merely
  // became the active name.
  engine.RegisterScene("NextScene", [&](Engine&) { built = true; });
  auto* loader = engine.CreateElement("Boot")->AddComponent<LoadScene>();
  // Set after AddComponent but before the first step, since the loader reads it when it starts.
  loader->sceneName = "NextScene";
  driver.Step();
  driver.Step();
  EXPECT_TRUE(built);
  EXPECT_EQ(engine.activeSceneName(), "NextScene");
}

TEST_F(ComponentsTest, LoadSceneWithoutNameLogs) {
  log::LogCapture capture;
  engine.CreateElement("Boot")->AddComponent<LoadScene>();
  driver.Step();
  EXPECT_TRUE(capture.Contains("No scene name"));
  // Without a name the loader logs and leaves the active scene alone.
  EXPECT_TRUE(engine.activeSceneName().empty());
}

TEST_F(ComponentsTest, LoadingPanelCancelButton) {
  ui::RectTransform* panel = Box(root(), "Loading", {0, 0}, {400, 400});
  ui::RectTransform* cancel = Box(panel->element(), "Cancel", {0, 0}, {100, 100});
  auto* button = cancel->element()->AddComponent<ui::Button>();
  auto* controller = panel->element()->AddComponent<LoadingPanelController>();
  // Assigned before the step so that the controller finds the button when it starts.
  controller->cancelButton = button;
  driver.Step();
  // Opened after the start, so the message must come from the press. This test sets up no console
  // session, which is the case the message reports.
  log::LogCapture capture;
  button->Press();
  EXPECT_TRUE(capture.Contains("CancelButtonTapped - no console session"));
}

// Sets up a switch with its ToggleItem, the audio manager and containers for sounds 81 and 82, and
// records vibrations in place of the device. One step at the end starts them all, so tests begin
// with a connected switch.
class ToggleItemTest : public ui::testing::UiTest {
 protected:
  ToggleItemTest() {
    // Installs a pointer to a member of this fixture; the destructor has to take it back.
    platform::Vibration::Install(&vibration);
    audio = engine.CreateElement("Audio")->AddComponent<AudioManager>();
    for (int32_t id : {81, 82}) {
      auto* container = engine.CreateElement("Sound" + std::to_string(id))->AddComponent<AudioClipContainer>();
      container->soundID = id;
    }
    ui::RectTransform* rect = Box(root(), "Switch", {0, 0}, {200, 80});
    toggle = rect->element()->AddComponent<ui::Toggle>();
    item = rect->element()->AddComponent<ToggleItem>();
    item->toggle = toggle;
    driver.Step();
  }
  // Runs before the members and the base fixture are torn down, so nothing destroyed later can
  // reach the recorder through a stale pointer.
  ~ToggleItemTest() override { platform::Vibration::Install(nullptr); }

  platform::RecordingVibration vibration;
  AudioManager* audio = nullptr;
  ui::Toggle* toggle = nullptr;
  ToggleItem* item = nullptr;
};

TEST_F(ToggleItemTest, SoundBeforeCallbackOnEveryChange) {
  // The count is taken inside the callback, so {false, 1} proves the first vibration had already
  // been made. Had the callback run first, the pair would be {false, 0}.
  std::vector<std::pair<bool, size_t>> calls;  // value, vibrations already made
  item->SetToggleCallback([&](bool value) { calls.emplace_back(value, vibration.calls().size()); });
  toggle->SetIsOn(false);
  toggle->SetIsOn(true);
  toggle->SetIsOn(true);  // no change, no call
  EXPECT_EQ(calls, (std::vector<std::pair<bool, size_t>>{{false, 1}, {true, 2}}));
}

TEST_F(ToggleItemTest, DestructionRemovesHandlers) {
  int calls = 0;
  item->SetToggleCallback([&](bool) { ++calls; });
  item->SetToggleCallback([&](bool) { ++calls; });
  toggle->SetIsOn(false);
  // One change gives two calls: a second SetToggleCallback adds a callback and does not replace
  // the first.
  EXPECT_EQ(calls, 2);
  // Destroys the component alone. The switch lives on, so a handler left on it would still run on
  // the next change.
  Component::Destroy(item);
  driver.Step();
  toggle->SetIsOn(true);
  EXPECT_EQ(calls, 2);
  // Looks at the switch itself, as a leftover handler that calls nothing would not show in calls.
  EXPECT_EQ(toggle->OnValueChanged.handlerCount(), 0u);
}

TEST_F(ToggleItemTest, WithoutSwitchLogs) {
  item->toggle = nullptr;
  log::LogCapture capture;
  item->SetToggleCallback([](bool) {});
  EXPECT_TRUE(capture.Contains("no switch"));
  // With no switch to listen to, the callback is refused rather than kept for later.
  EXPECT_EQ(item->callbackCount(), 0u);
}

// Every component type can be named by a layout.
TEST_F(ComponentsTest, TemplatesNameTheComponents) {
  // Declared before the library, which gets a pointer to it through the settings, so the registry
  // is destroyed after its user.
  ui::ComponentRegistry registry;
  ui::RegisterUiComponents(registry);
  RegisterInterfaceComponents(registry);
  ui::TemplateLibrarySettings settings;
  settings.registry = &registry;
  ui::TemplateLibrary library(settings);
  const char* layout = R"({
    "name": "Panel",
    "rect": {"anchors": "center", "size": [600, 400]},
    "components": [
      {"type": "SkewedRectangle", "Angle": 20, "Mapping": "Skewed", "vertical": true, "color": "#ff0000"},
      {"type": "LoadingPanelController", "cancelButton": "Cancel"},
      {"type": "ScrollRect", "content": "Content"},
      {"type": "BlockScrollEnoughtSpace"},
      {"type": "ShaderUniforms"}
    ],
    "children": [
      {"name": "Frame", "components": [
        {"type": "InnerGradient", "Left": 10, "Right": 12, "Top": 14, "Bottom": 16, "InnerColor": "#00000000"}]},
      {"name": "Catcher", "components": [{"type": "ClickArea"}]},
      {"name": "Cancel", "components": [{"type": "Image"}, {"type": "Button"}]},
      {"name": "Content", "components": [{"type": "BackgroundImage"}]},
      {"name": "Icon", "components": [
        {"type": "Image"}, {"type": "TexturePerPlatform"},
        {"type": "IconList", "TargetImage": "", "Icons": [{"Name": "show"}, {"Name": "play"}]}]},
      {"name": "Seeker", "components": [{"type": "Image"}, {"type": "SliderSeeker"}]},
      {"name": "Label", "components": [{"type": "Text"}, {"type": "LocalizedText", "locId": -1, "upperCase": true}]},
      {"name": "Switch", "components": [{"type": "Toggle"}, {"type": "Animator"},
        {"type": "ToggleItem", "toggle": "", "animator": "", "toggleText": "../Label"}]},
      {"name": "Boot", "active": false, "components": [{"type": "LoadScene", "sceneName": "Somewhere"}]}
    ]
  })";
  // Adding checks and stores the layout; Instantiate then creates the elements. No frame is
  // stepped afterwards, so the checks below see the fields as the layout set them.
  ASSERT_TRUE(library.AddFromText("component_test_panel", layout));
  Element* panel = library.Instantiate("component_test_panel", root());
  ASSERT_NE(panel, nullptr);
  auto* shape = panel->GetComponent<SkewedRectangle>();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->Angle, 20);
  EXPECT_EQ(shape->Mapping, SkewedRectangle::MappingType::Skewed);
  EXPECT_TRUE(shape->vertical);
  EXPECT_EQ(panel->FindPath("Frame")->GetComponent<InnerGradient>()->Top, 14);
  auto* icons = panel->FindPath("Icon")->GetComponent<IconList>();
  ASSERT_EQ(icons->Icons.size(), 2u);
  EXPECT_EQ(icons->Icons[1].Name, "play");
  EXPECT_TRUE(icons->TargetImage);
  auto* item = panel->FindPath("Switch")->GetComponent<ToggleItem>();
  // The switch's references are resolved while the panel is built; toggleText climbs with
  // "../Label" to a sibling element.
  EXPECT_TRUE(item->toggle && item->animator && item->toggleText);
  EXPECT_EQ(panel->FindPath("Boot")->GetComponent<LoadScene>()->sceneName, "Somewhere");

  // The unknown key sits in a nested list entry, so the check has to go deeper than the
  // component's own fields.
  EXPECT_FALSE(library.AddFromText("component_bad_icons", R"({"name": "Bad", "components": [
      {"type": "IconList", "Icons": [{"Name": "x", "Colour": 1}]}]})"))
      << "an unknown icon key fails at load";
}

}  // namespace
}  // namespace kx
