/*
 * Sets up input for a host without a window: it takes the current event system or creates one,
 * gives pointer input and gestures the same density, and swaps in its own keyboard and vibration
 * until it is destroyed.
 */
#include "platform/ui/input/headless_input.h"

#include "platform/ui/gestures/gesture_library.h"
#include "platform/ui/input/pointer_input.h"

namespace kx::ui {

HeadlessInput::HeadlessInput(HeadlessDriver& driver, float dpi)
    : finger(driver),
      previousKeyboard_(TouchKeyboard::Current()),
      previousVibration_(platform::Vibration::Current()) {
  PointerInput* input = PointerInput::Current();
  if (!input) input = CreateEventSystem();
  if (input) input->settings.dpi = dpi;
  if (GestureLibrary* library = GestureLibrary::Current()) library->settings.dpi = dpi;
  TouchKeyboard::Install(&keyboard);
  platform::Vibration::Install(&vibration);
}

HeadlessInput::~HeadlessInput() {
  // Put the previous keyboard back only while ours is still installed; one that was installed
  // later stays. The vibration follows the same rule.
  if (TouchKeyboard::Current() == &keyboard) TouchKeyboard::Install(previousKeyboard_);
  if (platform::Vibration::Current() == &vibration) platform::Vibration::Install(previousVibration_);
}

PointerInput* HeadlessInput::pointerInput() const { return PointerInput::Current(); }
GestureLibrary* HeadlessInput::gestures() const { return GestureLibrary::Current(); }

}  // namespace kx::ui
