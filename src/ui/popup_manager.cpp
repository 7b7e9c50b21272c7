/*
 * Runs a popup layer as a small state machine around its fade animator. DisplayScreen only queues
 * a screen and asks the current one to leave; Update starts the fade-out and, once the fade is
 * idle, lets UpdateDisplayedScreen make the swap. Stackable popups are pushed into the shared
 * frame instead of replacing each other, and BackStackablePopup pops them or asks for the layer to
 * be cleared. Popups are held by weak references, so stale stack entries are dropped before the
 * top is used.
 */
#include "ui/popup_manager.h"

#include <algorithm>
#include <limits>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/selectable.h"
#include "ui/generic_popup.h"
#include "ui/pending_screens.h"
#include "ui/transition_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"
#include "ui/ui_sounds.h"

namespace kx {

namespace {
constexpr char kFadeIn[] = "FadeIn";
constexpr char kFadeIdle[] = "Fade_Idle";
}  // namespace

// The event lives in a function-local static, so it is built on the first call and shared by every
// PopupManager.
Event<bool>& PopupManager::OnPopupDisplayed() {
  static Event<bool> event;
  return event;
}

// DisplayScreen parks waiting screens in this holder; without it a waiting screen would keep its
// old parent.
void PopupManager::Awake() {
  fade_ = GetComponent<ui::Animator>();
  pending_ = CreatePendingHolder(element());
}

void PopupManager::OnEnable() {
  pendingTransition_ = TransitionManager::OnPendingTransition().Subscribe([this](bool pending) {
    onPendingTransition_ = pending;
    if (GenericPopup* frame = genericPopup.Get()) frame->TransitionPopup(pending);
  });
}

// Pairs with OnEnable: the subscription is dropped here and made anew on the next enable, so a
// disabled layer does not follow transitions.
void PopupManager::OnDisable() {
  pendingTransition_.Reset();
  // A block cut short by the routine's end must not stay up.
  if (GenericPopup* frame = genericPopup.Get()) frame->BlockPopup(false);
}

void PopupManager::Start() {
  if (UiManager* manager = UiManager::Instance; manager && backgroundImage) {
    manager->SetRectFullSize(ui::RectOf(backgroundImage->element()));
  }
  if (GenericPopup* frame = genericPopup.Get()) {
    frame->element()->SetActive(false);
    if (ui::Button* previous = frame->previousPopupButton.Get()) {
      previous->OnClick.Subscribe(this, [this] {
        // The top entry is dereferenced next, so entries whose popup is gone must leave first.
        DropStaleEntries();
        if (!popupStack_.empty() && popupStack_.back()->IsBackButtonShowed) BackStackablePopup();
      });
    }
  }
}

// Skips popups that no longer exist, so the result can be shorter than stackSize().
std::vector<UiScreen*> PopupManager::popupStack() const {
  std::vector<UiScreen*> out;
  for (const auto& entry : popupStack_) {
    if (UiScreen* screen = entry.Get()) out.push_back(screen);
  }
  return out;
}

UiScreen* PopupManager::CurrentScreen() const {
  if (UiScreen* next = nextScreen_.Get()) return next;
  return currentScreen_.Get();
}

bool PopupManager::HasPendingTransition() const { return static_cast<bool>(nextScreen_); }

// Tells whether the layer may swap screens now: in the idle state no popup is fading.
bool PopupManager::IsFadeIdle() const {
  ui::Animator* fade = fade_.Get();
  // Without a fade controller (or before it runs) nothing is on its way in
  // or out.
  if (!fade || !fade->isInitialized()) return true;
  return fade->IsInState(kFadeIdle);
}

void PopupManager::SetFadeIn(bool fadeIn) {
  if (ui::Animator* fade = fade_.Get()) fade->SetBool(kFadeIn, fadeIn);
}

bool PopupManager::HasActiveFrame() const {
  GenericPopup* frame = genericPopup.Get();
  return frame && frame->element()->activeSelf();
}

// Queues the screen; the swap itself waits for UpdateDisplayedScreen unless skipTransition runs it
// at once. A null screen queues nothing but still sets the hide flag, which is how the layer is
// cleared.
void PopupManager::DisplayScreen(UiScreen* screen, float timeout, bool skipTransition, bool showBackground) {
  // A screen replaced before it was shown is ended here, as nothing else would refer to it.
  // Passing the same waiting screen again must not end it.
  if (UiScreen* waiting = nextScreen_.Get(); waiting && waiting != screen) waiting->OnDestroyScreen();
  nextScreen_ = screen;
  nextScreenTimeout_ = timeout;
  if (screen && pending_) screen->element()->SetParent(pending_.Get());
  shouldHideScreen_ = true;
  if (skipTransition) UpdateDisplayedScreen();
  ui::Image* background = backgroundImage.Get();
  if (!background) {
    log::Warning("Background image not set on current popup");
    return;
  }
  background->element()->SetActive(showBackground);
}

// Swaps while the fade is idle, otherwise watches the timeout. A popup shown at 10.0 with timeout
// 3 sets the hide flag at 13.0; that turns FadeIn off, and the swap follows when the animator is
// idle again.
void PopupManager::Update() {
  if (!fade_) fade_ = GetComponent<ui::Animator>();
  if (IsFadeIdle()) {
    UpdateDisplayedScreen();
    return;
  }
  screenTime_ = static_cast<float>(engine().clock().time - screenShownAt_);
  if (currentScreenTimeout_ != 0 && screenTime_ >= currentScreenTimeout_) shouldHideScreen_ = true;
  if (shouldHideScreen_) SetFadeIn(false);
}

// Zero asks for the next frame, infinity lets the layer sleep. The branches mirror Update, so a
// new reason for Update to act needs a matching branch here, or the layer may sleep through it.
double PopupManager::IdleSeconds() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (!fade_ && GetComponent<ui::Animator>()) return 0;
  if (IsFadeIdle()) return DisplayUpdateDue() ? 0.0 : kNever;
  const ui::Animator* fade = fade_.Get();
  const bool fadeIn = fade && fade->GetBool(kFadeIn);
  // One Update must still turn FadeIn off; after that the wait is for the animator.
  if (shouldHideScreen_) return fadeIn ? 0.0 : kNever;
  if (currentScreenTimeout_ == 0) return kNever;
  const Clock& clock = engine().clock();
  // Shown at 10 with timeout 3, the popup is due at clock time 13; at time 11 and scale 1 that is
  // 2 seconds away.
  return RealSecondsUntil(screenShownAt_ + currentScreenTimeout_, clock.time, clock.timeScale);
}

// Must stay in step with UpdateDisplayedScreen: a queued swap, a fade left on without a screen,
// stale entries, or a stack with no current screen.
bool PopupManager::DisplayUpdateDue() const {
  if (shouldHideScreen_ || nextScreen_) return true;
  if (!currentScreen_) {
    const ui::Animator* fade = fade_.Get();
    if (fade && fade->GetBool(kFadeIn)) return true;
  }
  if (!HasActiveFrame()) return false;
  const bool stale = std::any_of(popupStack_.begin(), popupStack_.end(), [](const auto& e) { return !e; });
  return stale || (!currentScreen_ && !popupStack_.empty());
}

// The order matters: the current screen is retired, then the waiting one promoted, and only then
// is the stack closed if no screen took over.
void PopupManager::UpdateDisplayedScreen() {
  GenericPopup* frame = genericPopup.Get();
  if (shouldHideScreen_) {
    shouldHideScreen_ = false;
    if (UiScreen* current = currentScreen_.Get()) {
      // A stacked popup stays in the frame; the stack closes below when
      // nothing replaces it.
      if (!(current->IsStackablePopup && frame)) {
        // Moving it to the transparent holder hides it before its teardown starts.
        current->element()->SetParent(pending_.Get());
        current->OnDestroyScreen();
      }
    }
    currentScreen_.Reset();
    currentScreenTimeout_ = 0;
  }
  if (UiScreen* next = nextScreen_.Get()) {
    currentScreen_ = next;
    currentScreenTimeout_ = nextScreenTimeout_;
    nextScreen_.Reset();
    nextScreenTimeout_ = 0;
    if (next->IsStackablePopup && frame) {
      if (ui::Button* close = frame->closeButton.Get()) close->element()->SetActive(next->IsCloseButtonShowed);
      AddNewPopupStack(next);
    } else {
      next->element()->SetParent(element());
    }
    screenTime_ = 0;
    screenShownAt_ = engine().clock().time;
    SetFadeIn(true);
  } else if (!currentScreen_) {
    // Cleared at once (no screen, skipping the transition): the fade must
    // still go, or the empty layer's background keeps dimming the screen.
    SetFadeIn(false);
  }
  if (HasActiveFrame()) UnDisplayPopupStack(!currentScreen_);
}

// Pushes a popup onto the frame's stack. The first one enters with the layer's own fade; from the
// second on, the old top moves aside while the new popup moves in and clicks are blocked.
void PopupManager::AddNewPopupStack(UiScreen* popup) {
  GenericPopup* frame = genericPopup.Get();
  if (!frame) return;
  if (!popup) {
    frame->element()->SetActive(false);
    return;
  }
  frame->element()->SetActive(true);
  Element* container = frame->containerPopup ? frame->containerPopup.Get() : frame->element();
  popup->element()->SetParent(container);
  DropStaleEntries();
  if (!popupStack_.empty()) {
    frame->PopupAside(popupStack_.back()->element());
    frame->PopupIn(popup->element());
    BlockClicks();
  }
  popupStack_.emplace_back(popup);
  RaiseDisplayedIfNeeded();
  RunDisplayAction(popup);
  RefreshPreviousButton();
}

void PopupManager::UnDisplayPopupStack(bool closing) {
  DropStaleEntries();
  if (popupStack_.empty() || !closing) return;
  // Only the top popup's close action runs, even when several popups are stacked.
  UiScreen* top = popupStack_.back().Get();
  // A back press on a lone popup has run its close action already.
  if (top != closeActionRun_.Get()) RunCloseAction(top);
  closeActionRun_.Reset();
  popupStack_.clear();
  RaiseDisplayedIfNeeded();
  // Disabling the frame triggers GenericPopup::OnDisable, which destroys the popups in its
  // container.
  if (GenericPopup* frame = genericPopup.Get()) frame->element()->SetActive(false);
}

// With A, B, C stacked, C goes out and B becomes current again. With A alone, its close action
// runs and the layer is asked to clear. A running transition or a waiting screen makes the press
// do nothing.
void PopupManager::BackStackablePopup() {
  if (onPendingTransition_ || nextScreen_) return;
  DropStaleEntries();
  if (popupStack_.empty()) return;
  GenericPopup* frame = genericPopup.Get();
  if (popupStack_.size() >= 2) {
    UiScreen* popped = popupStack_.back().Get();
    popupStack_.pop_back();
    UiScreen* top = popupStack_.back().Get();
    currentScreen_ = top;
    if (frame) {
      frame->PopupPutBack(top->element());
      frame->PopupOut(popped->element());
    }
    RunDisplayAction(top);
    RunUndisplayAction(popped);
    BlockClicks();
    log::Info("PopupManager : Removing " + popped->Name + " from the stack");
    RaiseDisplayedIfNeeded();
  } else {
    UiScreen* last = popupStack_.back().Get();
    RunCloseAction(last);
    // Remembered before the clear request, so UnDisplayPopupStack does not run the same close
    // action again.
    closeActionRun_ = last;
    if (UiManager* manager = UiManager::Instance) manager->DisplayAppPopupScreen(nullptr);
  }
  UiSounds::Play(UiSounds::SoundIds::Return);
  RefreshPreviousButton();
}

// popupDisplayed_ holds the last value raised, not the last state seen, because it stays untouched
// while there are no handlers. Going from one popup to two raises nothing.
void PopupManager::RaiseDisplayedIfNeeded() {
  if (OnPopupDisplayed().handlerCount() == 0) return;
  const bool displayed = !popupStack_.empty();
  if (displayed == popupDisplayed_) return;
  popupDisplayed_ = displayed;
  OnPopupDisplayed().Raise(displayed);
}

void PopupManager::RefreshPreviousButton() {
  GenericPopup* frame = genericPopup.Get();
  if (!frame) return;
  ui::Button* previous = frame->previousPopupButton.Get();
  if (!previous) return;
  const bool show = popupStack_.size() >= 2 && popupStack_.back() && popupStack_.back()->IsBackButtonShowed;
  previous->element()->SetActive(show);
}

void PopupManager::BlockClicks() {
  if (!genericPopup || !isActiveAndEnabled()) return;
  // An earlier block must not release the newer one: with 0.25 seconds each and the second
  // starting at 0.1, the first would unblock at 0.25 instead of 0.35.
  StopRoutine(blockRoutine_);
  blockRoutine_ = StartRoutine(BlockClicksFor(timeAnimationTransition));
}

Routine PopupManager::BlockClicksFor(float seconds) {
  if (GenericPopup* frame = genericPopup.Get()) frame->BlockPopup(true);
  co_await WaitSeconds(seconds);
  // The frame is looked up again because it may have gone during the wait.
  if (GenericPopup* frame = genericPopup.Get()) frame->BlockPopup(false);
}

void PopupManager::DropStaleEntries() {
  std::erase_if(popupStack_, [](const WeakRef<UiScreen>& entry) { return !entry; });
}

}  // namespace kx
