#include <gtest/gtest.h>

#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

class RaycastTest : public UiTest {
 protected:
  // Two overlapping images: Back (400 x 400) and Front (200 x 200) on top,
  // both centred on the screen at (540, 1170).
  RaycastTest() {
    back = Box(root(), "Back", {0, 0}, {400, 400})->element();
    backImage = back->AddComponent<Image>();
    front = Box(back, "Front", {0, 0}, {200, 200})->element();
    frontImage = front->AddComponent<Image>();
  }
  const Vector2 centre{540, 1170};
  const Vector2 edge{540 + 150, 1170};  // inside Back only
  Element* back;
  Element* front;
  Image* backImage;
  Image* frontImage;
};

TEST_F(RaycastTest, TopMostTargetWins) {
  EXPECT_EQ(Raycaster::ElementAt(centre), front);
  EXPECT_EQ(Raycaster::ElementAt(edge), back);
  EXPECT_EQ(Raycaster::ElementAt({10, 10}), nullptr);
  const std::vector<RaycastResult> all = Raycaster::RaycastAll(centre);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].graphic, frontImage);
  EXPECT_EQ(all[1].graphic, backImage);

  // A later sibling is drawn over, and hit before, an earlier one.
  Element* cover = Box(root(), "Cover", {0, 0}, {100, 100})->element();
  cover->AddComponent<Image>();
  EXPECT_EQ(Raycaster::ElementAt(centre), cover);
  cover->SetAsFirstSibling();
  EXPECT_EQ(Raycaster::ElementAt(centre), front);
}

TEST_F(RaycastTest, TargetsHiddenOrTurnedOffAreSkipped) {
  frontImage->raycastTarget = false;
  EXPECT_EQ(Raycaster::ElementAt(centre), back);
  frontImage->raycastTarget = true;
  frontImage->SetEnabled(false);
  EXPECT_EQ(Raycaster::ElementAt(centre), back);
  frontImage->SetEnabled(true);
  front->SetActive(false);
  EXPECT_EQ(Raycaster::ElementAt(centre), back);
  front->SetActive(true);
  // A text is not a target unless asked.
  front->AddComponent<Text>()->SetText("label");
  frontImage->raycastTarget = false;
  EXPECT_EQ(Raycaster::ElementAt(centre), back);
}

TEST_F(RaycastTest, CanvasGroupsLetRaysThroughOrNot) {
  auto* group = back->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_EQ(Raycaster::ElementAt(centre), nullptr) << "the whole subtree lets rays through";

  // A group below that ignores its parents takes them again.
  auto* inner = front->AddComponent<CanvasGroup>();
  inner->ignoreParentGroups = true;
  EXPECT_EQ(Raycaster::ElementAt(centre), front);
  EXPECT_EQ(Raycaster::ElementAt(edge), nullptr);

  // Not interactable still catches the touch (a greyed-out control).
  inner->ignoreParentGroups = false;
  group->blocksRaycasts = true;
  group->interactable = false;
  EXPECT_EQ(Raycaster::ElementAt(centre), front);
  EXPECT_FALSE(CanvasGroup::AllowsInteraction(front));
  EXPECT_TRUE(CanvasGroup::AllowsRaycasts(front));
  EXPECT_TRUE(Raycaster::IsHit(frontImage, centre));
  group->blocksRaycasts = false;
  EXPECT_FALSE(Raycaster::IsHit(frontImage, centre));
}

TEST_F(RaycastTest, MasksClipHits) {
  back->AddComponent<RectMask>();
  // Front moved half outside Back: only the inside half is hit.
  RectOf(front)->SetAnchoredPosition({250, 0});
  EXPECT_EQ(Raycaster::ElementAt({540 + 180, 1170}), front);
  EXPECT_EQ(Raycaster::ElementAt({540 + 300, 1170}), nullptr);
}

TEST_F(RaycastTest, HigherCanvasesComeFirst) {
  Canvas* overlay = CreateCanvas("Overlay", 10);
  Element* sheet = Box(overlay->element(), "Sheet", {0, 0}, {50, 50})->element();
  sheet->AddComponent<Image>();
  EXPECT_EQ(Raycaster::ElementAt(centre), sheet);
  overlay->sortingOrder = -1;
  EXPECT_EQ(Raycaster::ElementAt(centre), front);
}

TEST_F(RaycastTest, EventsGoToTheNearestHandlerAbove) {
  auto* button = back->AddComponent<Button>();
  int clicks = 0;
  button->OnClick.Subscribe(button, [&] { ++clicks; });
  PointerEventData e = PointerAt(centre);
  Element* hit = Raycaster::ElementAt(centre);
  EXPECT_EQ(hit, front);
  EXPECT_EQ(ExecuteHierarchy<IPointerClickHandler>(hit, e, &IPointerClickHandler::OnPointerClick), back);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(FindEventHandler<IDragHandler>(hit), nullptr);
}

}  // namespace
}  // namespace kx::ui::testing
