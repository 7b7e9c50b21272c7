// UiScreen: the base of every phone screen, popup and wizard page. A screen
// is a component on the root element of its tree; handing it to a display
// layer hands the whole tree over, and the layer destroys it when it is
// replaced.
//
// Threading: frame thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Button;
}

namespace kx {

class UiScreen : public Component {
 public:
  // Reported to the usage statistics and used in log lines.
  std::string Name;
  // Shown inside the layer's shared frame and kept on its popup stack.
  bool IsStackablePopup = false;
  // The frame's close button shows while this popup is on top.
  bool IsCloseButtonShowed = true;
  // The frame's previous-popup button is usable while this popup tops a
  // stack of two or more.
  bool IsBackButtonShowed = true;
  // What the back key presses on this screen.
  WeakRef<ui::Button> backButton;

  // A second registration replaces the first (and says so in the log).
  void RegisterBackButton(ui::Button* button);
  // Presses the registered back button, if any.
  void HandleBackButton();
  // Destroys the screen's element tree (at the end of the frame).
  void OnDestroyScreen();
};

// A screen with the three actions a stackable popup may carry. The setters
// keep an action only for stackable popups, so a plain popup never runs one.
class UiPopup : public UiScreen {
 public:
  using Action = std::function<void()>;

  void SetCallbackDisplayStackablePopup(Action action);
  void SetCallbackUndisplayStackablePopup(Action action);
  void SetCallbackClosePopup(Action action);

  // Became the top of the stack.
  void CallbackDisplayStackablePopup();
  // Taken off the top by going back.
  void CallbackUndisplayStackablePopup();
  // The whole stack closes while this popup is on top.
  void CallbackClosePopup();

 private:
  Action callbackDisplayPP;
  Action callbackUndisplayPP;
  Action callbackClosePP;
};

// Runs the matching action when `screen` is a UiPopup (null-safe).
void RunDisplayAction(UiScreen* screen);
void RunUndisplayAction(UiScreen* screen);
void RunCloseAction(UiScreen* screen);

}  // namespace kx
