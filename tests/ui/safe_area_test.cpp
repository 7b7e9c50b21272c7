/*
 * Sets a fake safe area on the screen, lets the manager size its top and bottom spacers from it,
 * and checks that full-size rectangles grow outwards by the same amounts. The safe area has to be
 * set before Make(), which applies it without a further call. Other tests cover an odd spacer met
 * before the top one, the trigger a spacer fires when shown, and a layout that has neither spacers
 * nor popup layers.
 */
#include <gtest/gtest.h>

#include "platform/ui/layout/layout.h"
#include "ui/safe_area_spacer.h"
#include "ui_manager_fixture.h"

namespace kx::testing {
namespace {

struct SafeAreaCase {
  const char* name;
  float safeY;      // offset of the safe area from the lower edge
  float topGap;     // pixels above the safe area
  float top;        // expected spacers
  float bottom;
  bool stretches;   // SetRectFullSize changes rectangles
};

class SafeAreaTest : public UiManagerTest, public ::testing::WithParamInterface<SafeAreaCase> {};

TEST_P(SafeAreaTest, SpacersFollowTheSafeAreaAndGateFullSizeRects) {
  const SafeAreaCase& c = GetParam();
  // The height is what the two insets leave of a 2340 pixel screen: 60 and 80 give 2200.
  ui::Screen::SetSafeArea(ui::Rect(0, c.safeY, 1080, 2340 - c.safeY - c.topGap));
  Make();

  EXPECT_FLOAT_EQ(manager->TopSpacerH(), c.top);
  EXPECT_FLOAT_EQ(manager->BottomSpacerH(), c.bottom);
  EXPECT_FLOAT_EQ(manager->GetTotalVerticalSpacer(), c.top + c.bottom);
  Element* root = manager->rootElement();
  EXPECT_FLOAT_EQ(root->Find("TopSpacer")->GetComponent<ui::LayoutElement>()->preferredHeight(), c.top);
  EXPECT_FLOAT_EQ(root->Find("BottomSpacer")->GetComponent<ui::LayoutElement>()->preferredHeight(), c.bottom);

  ui::RectTransform* rect = ui::RectOf(ui::CreateUiElement(canvas->element(), "Full"));
  rect->Stretch();
  manager->SetRectFullSize(rect);
  if (c.stretches) {
    // The rectangle grows outwards: in BothInsets its upper edge moves up 30 and its lower edge
    // down 40.
    EXPECT_EQ(rect->offsetMax(), ui::Vector2(0, c.top));
    EXPECT_EQ(rect->offsetMin(), ui::Vector2(0, -c.bottom));
  } else {
    EXPECT_EQ(rect->offsetMax(), ui::Vector2(0, 0));
    EXPECT_EQ(rect->offsetMin(), ui::Vector2(0, 0));
  }
  // The overlay, and elements marked in layouts, reach the screen edges the same way.
  ui::RectTransform* overlay = ui::RectOf(manager->transitionManager()->overlay->element());
  EXPECT_EQ(overlay->offsetMax(), ui::Vector2(0, c.stretches ? c.top : 0));
  Element* marked = ui::CreateUiElement(canvas->element(), "Marked");
  ui::RectOf(marked)->Stretch();
  marked->AddComponent<FullScreenRectNotch>();
  driver.Step();
  EXPECT_EQ(ui::RectOf(marked)->offsetMin(), ui::Vector2(0, c.stretches ? -c.bottom : 0));
}

// Spacers are half the inset, and an inset under 28 pixels counts as none: 28 gives 14, 27 gives
// 0. In BothInsets safeY 60 gives top 30 and topGap 80 gives bottom 40. LowInsetIgnored shows that
// a bottom spacer of 50 with a top of 0 does not stretch rectangles.
INSTANTIATE_TEST_SUITE_P(
    Insets, SafeAreaTest,
    ::testing::Values(SafeAreaCase{"LowInsetIgnored", 20, 100, 0, 50, false},
                      SafeAreaCase{"BothInsets", 60, 80, 30, 40, true},
                      SafeAreaCase{"AtThreshold", 28, 28, 14, 14, true},
                      SafeAreaCase{"JustBelowThreshold", 27, 27, 0, 0, false},
                      SafeAreaCase{"NoNotch", 0, 0, 0, 0, false}),
    [](const ::testing::TestParamInfo<SafeAreaCase>& info) { return std::string(info.param.name); });

// Extra spacers placed before the layout's own ones.
struct SpacerOrderCase {
  const char* name;
  SpacerType extra;
  bool topSet;  // the Top spacer still gets its height
  const char* error;
};

class SpacerOrderTest : public UiManagerTest, public ::testing::WithParamInterface<SpacerOrderCase> {};

TEST_P(SpacerOrderTest, SpacerTypesBeforeTheTopSpacer) {
  const SpacerOrderCase& c = GetParam();
  // Leaves 60 pixels below and 80 above, so a pass that reaches the top spacer sets it to 30.
  ui::Screen::SetSafeArea(ui::Rect(0, 60, 1080, 2200));
  Make();
  Element* root = manager->rootElement();
  Element* extra = ui::CreateUiElement(root, "Odd");
  extra->AddComponent<SafeAreaSpacer>()->spacerType = c.extra;
  extra->SetAsFirstSibling();
  auto* top = root->Find("TopSpacer")->GetComponent<ui::LayoutElement>();
  // Make() has already set 30, so 77 is a marker: it survives if the pass stops before reaching
  // TopSpacer and turns back to 30 otherwise. Clearing the log keeps messages from Make() out of
  // the check.
  top->SetPreferredHeight(77);
  logs.Clear();

  manager->AdjustSafeAreaSpacers();

  EXPECT_FLOAT_EQ(top->preferredHeight(), c.topSet ? 30.0f : 77.0f);
  EXPECT_TRUE(logs.Has(log::Level::Error, c.error)) << c.error;
}

INSTANTIATE_TEST_SUITE_P(
    Types, SpacerOrderTest,
    ::testing::Values(
        SpacerOrderCase{"NoneStopsThePass", SpacerType::None, false,
                        "UIManager: no SpacerType defined for SafeAreaSpacer Odd."},
        SpacerOrderCase{"LeftIsSkipped", SpacerType::Left, true, "UIManager: Horizontal spacers not managed!"},
        SpacerOrderCase{"RightIsSkipped", SpacerType::Right, true, "UIManager: Horizontal spacers not managed!"}),
    [](const ::testing::TestParamInfo<SpacerOrderCase>& info) { return std::string(info.param.name); });

TEST_F(UiManagerTest, SpacerFiresItsTriggerWhenShown) {
  Make();
  Element* e = ui::CreateUiElement(canvas->element(), "Animated");
  // Kept inactive until the controller and trigger are set, since activation is what fires the
  // trigger. The check comes before any step, so the trigger is read as activation left it.
  e->SetActive(false);
  auto* animator = e->AddComponent<ui::Animator>();
  std::string error;
  animator->SetController(ui::TemplateLibrary::Default().LoadController("popup", error));
  ASSERT_TRUE(animator->controller()) << error;
  auto* spacer = e->AddComponent<SafeAreaSpacer>();
  spacer->spacerType = SpacerType::Top;
  spacer->trigger = "PopupIn";
  e->SetActive(true);
  EXPECT_TRUE(animator->IsTriggerSet("PopupIn"));
}

TEST_F(UiManagerTest, LayoutWithoutSpacersIsReported) {
  // ContentLayer is the one layer here, which is enough for the landing screen but leaves a popup
  // request without a target.
  ui::TemplateLibrary::Default().AddFromText("test_root_without_spacers", R"({
    "name": "UiRoot", "rect": {"anchors": "stretch"},
    "children": [
      {"name": "ContentLayer", "rect": {"anchors": "stretch"},
       "components": [{"type": "UiLayer"}, {"type": "TransitionManager"}]}
    ]})");
  UiManagerSettings settings;
  settings.layoutTemplate = "test_root_without_spacers";
  manager = UiManager::Create(canvas->element(), settings);
  ASSERT_NE(manager, nullptr);
  driver.Step();
  EXPECT_TRUE(logs.Has(log::Level::Info, "UIManager: no safe area spacers detected."));
  EXPECT_TRUE(logs.Contains("UIManager: no display layer AppPopupLayer"));
  // The landing still reaches the one layer there is; popups have nowhere to go.
  ASSERT_NE(manager->CurrentUiScreen(), nullptr);
  EXPECT_EQ(manager->CurrentUiScreen()->Name, "LandingScreen");
  UiScreen* popup = PlainScreen("Lost");
  WeakRef<UiScreen> weak(popup);
  // With no layer to take it, the popup is destroyed rather than left behind, which weak shows
  // after a step.
  manager->DisplayAppPopupScreen(popup);
  driver.Step();
  EXPECT_FALSE(weak);
}

}  // namespace
}  // namespace kx::testing
