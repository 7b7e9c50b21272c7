/*
 * Swaps content screens while an overlay covers them. DisplayScreen parks the new screen under the
 * pending holder and raises the overlay's flag. Update then polls the animator until it reaches
 * the covered state, and Switch destroys the old screen, moves the new one into the container and
 * lowers the flag. Without an overlay, or when the transition is skipped, DisplayScreen calls
 * Switch directly.
 */
#include "ui/transition_manager.h"

#include <limits>

#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/layout/rect_transform.h"
#include "ui/pending_screens.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx {

namespace {
constexpr char kShowTransition[] = "ShowTransition";
constexpr char kTransitionWait[] = "Transition_Wait";
}  // namespace

Event<bool>& TransitionManager::OnPendingTransition() {
  static Event<bool> event;
  return event;
}

void TransitionManager::Awake() { pending_ = CreatePendingHolder(element()); }

void TransitionManager::Start() {
  if (UiManager* manager = UiManager::Instance; manager && overlay) {
    manager->SetRectFullSize(ui::RectOf(overlay->element()));
  }
}

UiScreen* TransitionManager::waitingScreen() const { return nextScreen_.Get(); }

UiScreen* TransitionManager::CurrentScreen() const {
  if (UiScreen* next = nextScreen_.Get()) return next;
  return currentScreen_.Get();
}

bool TransitionManager::HasPendingTransition() const {
  // An initialised animator answers with its own flag. Before that, or without an overlay, the
  // remembered overlayShown_ stands in.
  if (ui::Animator* animator = overlay.Get(); animator && animator->isInitialized()) {
    return animator->GetBool(kShowTransition);
  }
  return overlayShown_;
}

void TransitionManager::SetOverlayShown(bool shown) {
  overlayShown_ = shown;
  if (ui::Animator* animator = overlay.Get()) animator->SetBool(kShowTransition, shown);
}

void TransitionManager::DisplayScreen(UiScreen* screen, float /*timeout*/, bool skipTransition,
                                      bool /*showBackground*/) {
  // A screen still waiting is destroyed without having been shown. Passing the same screen again
  // keeps it.
  if (UiScreen* waiting = nextScreen_.Get(); waiting && waiting != screen) waiting->OnDestroyScreen();
  nextScreen_ = screen;
  if (screen && pending_) screen->element()->SetParent(pending_.Get());
  // Without an overlay there is nothing to wait for.
  if (skipTransition || !overlay) {
    Switch();
  } else {
    PlayTransitionInSound();
  }
}

double TransitionManager::IdleSeconds() const {
  return SwitchDue() ? 0.0 : std::numeric_limits<double>::infinity();
}

bool TransitionManager::SwitchDue() const {
  if (!nextScreen_) return false;
  ui::Animator* animator = overlay.Get();
  return animator && animator->IsInState(kTransitionWait);
}

void TransitionManager::Update() {
  if (SwitchDue()) Switch();
}

void TransitionManager::Switch() {
  UiScreen* next = nextScreen_.Get();
  // When the current screen is displayed again it must not be destroyed, so it is only placed in
  // the container once more.
  if (UiScreen* current = currentScreen_.Get(); current && current != next) {
    current->element()->SetParent(pending_.Get());
    current->OnDestroyScreen();
  }
  currentScreen_ = next;
  // Cleared before UndisplayTransition raises its event, so listeners already see no waiting
  // screen, and SwitchDue is false on the next Update.
  nextScreen_.Reset();
  if (next) {
    Element* container = ContentContainer ? ContentContainer.Get() : element();
    next->element()->SetParent(container);
  }
  UndisplayTransition();
}

void TransitionManager::PlayTransitionInSound() {
  transitionInSoundPlayed_ = true;
  // The flag is set before the event goes out, so overlayShown_ is already current when the
  // listeners run.
  SetOverlayShown(true);
  SendEventTransition(true);
}

void TransitionManager::PrepareScreenTransition() { PlayTransitionInSound(); }

void TransitionManager::UndisplayTransition() {
  SetOverlayShown(false);
  SendEventTransition(false);
  transitionInSoundPlayed_ = false;
}

void TransitionManager::SendEventTransition(bool isPendingTransition) {
  OnPendingTransition().Raise(isPendingTransition);
}

}  // namespace kx
