// TransitionManager: the content layer's chain. A new content screen waits
// while a full-screen overlay covers the old one, is swapped in once the
// overlay's animation says the screen is covered ("Transition_Wait"), and is
// revealed when the overlay is released ("ShowTransition" false).
//
// Threading: frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "ui/screen_chain.h"

namespace kx::ui {
class Animator;
}

namespace kx {

class UiScreen;

class TransitionManager : public Component, public IScreenChain {
 public:
  // Where the current content screen is placed (default: this element).
  WeakRef<Element> ContentContainer;
  // The overlay's animation controller.
  WeakRef<ui::Animator> overlay;

  // Process-wide: the overlay was requested (true) or released (false).
  static Event<bool>& OnPendingTransition();

  void DisplayScreen(UiScreen* screen, float timeout = 0, bool skipTransition = false,
                     bool showBackground = true) override;
  UiScreen* CurrentScreen() const override;
  // The overlay's "ShowTransition" flag.
  bool HasPendingTransition() const override;
  void BackStackablePopup() override {}

  // Covers the screen without a screen to swap in (waiting for the game or a
  // connection); it stays until UndisplayTransition or a new screen.
  void PrepareScreenTransition();
  void UndisplayTransition();
  void SendEventTransition(bool isPendingTransition);

  bool transitionInSoundPlayed() const { return transitionInSoundPlayed_; }
  UiScreen* waitingScreen() const;

  // Only a waiting screen whose overlay has covered the old one needs a
  // frame; the overlay's animator asks for its own while it moves.
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void PlayTransitionInSound();
  void Switch();
  bool SwitchDue() const;
  void SetOverlayShown(bool shown);

  WeakRef<UiScreen> currentScreen_;
  WeakRef<UiScreen> nextScreen_;
  WeakRef<Element> pending_;
  bool transitionInSoundPlayed_ = false;
  bool overlayShown_ = false;  // the flag when there is no overlay
};

}  // namespace kx
