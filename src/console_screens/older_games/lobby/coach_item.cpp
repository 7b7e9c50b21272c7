#include "console_screens/older_games/lobby/coach_item.h"

#include <iterator>
#include <limits>
#include <map>

#include "console_screens/older_games/console_commands.h"
#include "network/protocol/json_read.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/selectable.h"
#include "resources/images/image_loader.h"

namespace kx {

namespace {

// The coach each shared overlay was last put on: only that coach moves it
// again when its portrait moves.
std::map<const ResourceLoading::ImageLoader*, WeakRef<CoachItem>>& OverlayOwners() {
  static std::map<const ResourceLoading::ImageLoader*, WeakRef<CoachItem>> owners;
  return owners;
}

// The frame a picture is fitted into: the loader's parent.
Element* FrameOf(const ResourceLoading::ImageLoader* loader) {
  Element* e = loader->element();
  return e->parent() ? e->parent() : e;
}

}  // namespace

Event<CoachItem*>& CoachItem::CoachItemTappedEvent() {
  static Event<CoachItem*> event;
  return event;
}

void CoachItem::OnEnable() {
  if (button) click_ = button->OnClick.Subscribe([this] { OnClick(); });
}

void CoachItem::OnDisable() { click_.Reset(); }

void CoachItem::SetModel(const LightJSON::JSONPtr& coachJson, ResourceLoading::ImageLoader* overlay, bool soloCoach) {
  if (imageLoader) imageLoader->SetImageUrl(protocol::ReadText(coachJson, "image"));
  selectedCoach = overlay;
  SetIsHighlighted(protocol::ReadBool(coachJson, "selectedOnEnter"));
  if (auto* animator = GetComponent<ui::Animator>(); animator && animator->isInitialized()) {
    animator->SetBool("SoloCoach", soloCoach);
  }
  actions.clear();
  LightJSON::JSONPtr list = protocol::Member(coachJson, "actions");
  if (list && list->IsArray()) {
    for (const LightJSON::JSONPtr& entry : list->Elements()) {
      try {
        actions.emplace_back(entry);
      } catch (const std::exception& e) {
        // The game always names an action's class and title; one without
        // them is left out rather than losing the whole lobby.
        log::Error(std::string("UiBuilder : coach action left out: ") + e.what());
      }
    }
  }
  defaultAction = actions.empty() ? nullptr : actions.front().command;
}

void CoachItem::SetIsHighlighted(bool value) {
  isHighlighted_ = value;
  if (auto* animator = GetComponent<ui::Animator>(); animator && animator->isInitialized()) {
    animator->ResetTrigger("Selected");
    animator->ResetTrigger("NotSelected");
    animator->SetTrigger(value ? "Selected" : "NotSelected");
  }
  if (value) UpdateSelectedCoach();
}

void CoachItem::OnClick() {
  if (defaultAction) OlderGameCommands::Send(defaultAction);
  CoachItemTappedEvent().Raise(this);
}

void CoachItem::UpdateSelectedCoach() {
  ResourceLoading::ImageLoader* overlay = selectedCoach.Get();
  ResourceLoading::ImageLoader* portraitLoader = imageLoader.Get();
  if (!overlay || !portraitLoader) return;
  auto& owners = OverlayOwners();
  for (auto it = owners.begin(); it != owners.end();) {
    it = it->second ? std::next(it) : owners.erase(it);
  }
  owners[overlay] = this;
  // The loaders fit their pictures into their frames (their parents): the
  // frames are what is placed.
  Element* frame = FrameOf(overlay);
  // Hidden until a coach is selected.
  if (!frame->activeSelf()) frame->SetActive(true);
  overlay->SetImageUrl(portraitLoader->ImageUrl());
  ui::RectTransform* portrait = ui::RectOf(FrameOf(portraitLoader));
  ui::RectTransform* target = ui::RectOf(frame);
  ui::RectTransform* parent = target ? target->parentRect() : nullptr;
  if (!portrait || !target || !parent) return;
  const ui::Rect area = portrait->rect();
  const ui::Vector2 centre = portrait->LocalToScreen({area.x + area.width / 2, area.y + area.height / 2});
  // Anchored at the parent's pivot, the overlay's position is the local
  // point itself.
  target->SetAnchors(parent->pivot(), parent->pivot());
  target->SetPivot({0.5f, 0.5f});
  target->SetAnchoredPosition(parent->ScreenToLocal(centre));
  target->SetSizeDelta(area.size());
  const ui::Vector2 parentScale = parent->worldScale();
  const ui::Vector2 portraitScale = portrait->worldScale();
  target->SetLocalScale({parentScale.x > 0 ? portraitScale.x / parentScale.x * SelectedScaleFactor : SelectedScaleFactor,
                         parentScale.y > 0 ? portraitScale.y / parentScale.y * SelectedScaleFactor : SelectedScaleFactor});
}

ui::RectTransform* CoachItem::PortraitRect() const {
  return ui::RectOf(imageLoader ? FrameOf(imageLoader.Get()) : element());
}

double CoachItem::IdleSeconds() const {
  if (moveOverlayIn_ >= 0) return 0;
  const ui::RectTransform* rect = PortraitRect();
  return !rect || rect->worldRect() == lastPlace_ ? std::numeric_limits<double>::infinity() : 0.0;
}

void CoachItem::Update() {
  ui::RectTransform* rect = PortraitRect();
  if (!rect) return;
  // The portrait's place on the screen: a resize (a rotation of the phone)
  // and the lane's first layout both move it.
  const ui::Rect placed = rect->worldRect();
  if (!(placed == lastPlace_)) {
    moveOverlayIn_ = 1;
    lastPlace_ = placed;
  }
  if (moveOverlayIn_ > 0) {
    --moveOverlayIn_;
  } else if (moveOverlayIn_ == 0) {
    // Layout changes settle within the frame; the overlay follows in the next.
    moveOverlayIn_ = -1;
    auto owner = selectedCoach ? OverlayOwners().find(selectedCoach.Get()) : OverlayOwners().end();
    if (isHighlighted_ && owner != OverlayOwners().end() && owner->second.Get() == this) UpdateSelectedCoach();
  }
}

}  // namespace kx
