// HeadlessInput: the input side of a headless host (tests, tools, the app's
// --headless mode): an event system with phone-like density (440 dpi, for
// the drag threshold and the gesture units), a scripted finger, a scripted
// touch keyboard and recorded vibrations, installed while it lives.
//
//   Engine engine;
//   HeadlessDriver driver(engine);
//   HeadlessScreen screen(1080, 2340);
//   HeadlessInput input(driver);
//   ... build the interface ...
//   input.finger.Tap(540, 1170);
//   input.keyboard.Type("abc");
//   EXPECT_EQ(input.vibration.calls().size(), 1u);
#pragma once

#include "platform/engine/headless_driver.h"
#include "platform/haptics/vibration.h"
#include "platform/ui/input/scripted_pointer.h"
#include "platform/ui/keyboard/scripted_keyboard.h"

namespace kx::ui {

class PointerInput;
class GestureLibrary;

inline constexpr float kHeadlessDpi = 440;

class HeadlessInput {
 public:
  explicit HeadlessInput(HeadlessDriver& driver, float dpi = kHeadlessDpi);
  ~HeadlessInput();
  HeadlessInput(const HeadlessInput&) = delete;
  HeadlessInput& operator=(const HeadlessInput&) = delete;

  PointerInput* pointerInput() const;
  GestureLibrary* gestures() const;

  ScriptedPointer finger;
  ScriptedKeyboard keyboard;
  platform::RecordingVibration vibration;

 private:
  ITouchKeyboard* previousKeyboard_;
  platform::IVibration* previousVibration_;
};

}  // namespace kx::ui
