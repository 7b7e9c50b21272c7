// Parts of console-driven screens that the screen manager reaches on the
// screen it shows, found as components of the screen's tree. The console
// screens' components implement them.
#pragma once

#include <cstdint>

namespace kx {

// The console carousel controller: told where the game's focus is.
class IConsoleFocusTarget {
 public:
  virtual ~IConsoleFocusTarget() = default;
  virtual void OnConsoleFocusMessage(int32_t rowIndex, int32_t itemIndex, int32_t actionIndex) = 0;
};

// A carousel view: shows or hides its row and action scrollers.
class ICarouselView {
 public:
  virtual ~ICarouselView() = default;
  virtual void SetCarouselEnabled(bool enabled) = 0;
};

// The keyboard popup: closes the phone's touch keyboard.
class IKeyboardPopup {
 public:
  virtual ~IKeyboardPopup() = default;
  virtual void HideKeyboard() = 0;
};

}  // namespace kx
