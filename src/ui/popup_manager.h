// PopupManager: the chain of a popup layer. Popups fade in and out with the
// layer's fade controller ("FadeIn" / "Fade_Idle"), may leave by themselves
// after a timeout, and stackable popups pile up inside the layer's shared
// frame (GenericPopup), where the previous-popup button and the back key
// walk back through them.
//
// Threading: frame thread only.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"
#include "platform/engine/weak_ref.h"
#include "ui/screen_chain.h"

namespace kx::ui {
class Animator;
class Image;
}  // namespace kx::ui

namespace kx {

class GenericPopup;
class UiScreen;

class PopupManager : public Component, public IScreenChain {
 public:
  // Dims what lies behind the layer's popups.
  WeakRef<ui::Image> backgroundImage;
  // Without a frame the layer handles plain popups only.
  WeakRef<GenericPopup> genericPopup;
  // How long clicks are blocked while stacked popups animate.
  float timeAnimationTransition = 0.25f;

  // Process-wide: raised when a layer's stack goes from empty to not empty
  // (true) or back (false).
  static Event<bool>& OnPopupDisplayed();

  void DisplayScreen(UiScreen* screen, float timeout = 0, bool skipTransition = false,
                     bool showBackground = true) override;
  UiScreen* CurrentScreen() const override;
  // True while a screen waits to be shown.
  bool HasPendingTransition() const override;
  void BackStackablePopup() override;

  // --- state, for callers and tests ---
  UiScreen* shownScreen() const { return currentScreen_.Get(); }
  UiScreen* waitingScreen() const { return nextScreen_.Get(); }
  float currentScreenTimeout() const { return currentScreenTimeout_; }
  float screenTime() const { return screenTime_; }
  // Bottom first.
  std::vector<UiScreen*> popupStack() const;
  size_t stackSize() const { return popupStack_.size(); }
  bool onPendingTransition() const { return onPendingTransition_; }
  ui::Animator* fadeController() const { return fade_.Get(); }

  // Idle while the layer is at rest; a shown popup with a timeout asks for
  // the frame at which it leaves. The fade's own frames are its animator's.
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

 private:
  bool IsFadeIdle() const;
  void SetFadeIn(bool fadeIn);
  void UpdateDisplayedScreen();
  // UpdateDisplayedScreen would change something.
  bool DisplayUpdateDue() const;
  void AddNewPopupStack(UiScreen* popup);
  void UnDisplayPopupStack(bool closing);
  void RaiseDisplayedIfNeeded();
  void RefreshPreviousButton();
  void BlockClicks();
  Routine BlockClicksFor(float seconds);
  bool HasActiveFrame() const;
  void DropStaleEntries();

  WeakRef<ui::Animator> fade_;
  WeakRef<Element> pending_;
  WeakRef<UiScreen> nextScreen_;
  WeakRef<UiScreen> currentScreen_;
  float nextScreenTimeout_ = 0;
  float currentScreenTimeout_ = 0;
  float screenTime_ = 0;
  // Scaled clock time at which the current screen was shown: the time shown
  // counts from it, so a frame loop that slept meanwhile loses none of it.
  double screenShownAt_ = 0;
  bool shouldHideScreen_ = false;
  std::vector<WeakRef<UiScreen>> popupStack_;  // back() = top
  bool onPendingTransition_ = false;
  bool popupDisplayed_ = false;
  // The lone popup whose close action a back press ran.
  WeakRef<UiScreen> closeActionRun_;
  Subscription pendingTransition_;
  RoutineHandle blockRoutine_;
};

}  // namespace kx
