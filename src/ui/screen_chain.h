// How a display layer swaps its screens: the content layer swaps behind a
// transition overlay, popup layers fade. Both chains are components on the
// layer's element.
#pragma once

namespace kx {

class UiScreen;

class IScreenChain {
 public:
  virtual ~IScreenChain() = default;

  // Takes ownership of `screen` (null clears the layer). `timeout` in
  // seconds, 0 = stays.
  virtual void DisplayScreen(UiScreen* screen, float timeout, bool skipTransition, bool showBackground) = 0;
  // The screen waiting to be shown, else the one shown; null when none.
  virtual UiScreen* CurrentScreen() const = 0;
  // While true the chain takes no back action.
  virtual bool HasPendingTransition() const = 0;
  virtual void BackStackablePopup() = 0;
};

}  // namespace kx
