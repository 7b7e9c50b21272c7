// The device screen as the interface sees it: its size in pixels, the safe
// area (the part not covered by a notch or rounded corners), its density.
// The host fills it in: the desktop window from its settings and window
// size, HeadlessScreen from its constructor, the phone from the system.
//
// Coordinates are y-up pixels from the lower-left corner (see geometry.h), so
// a notch at the top makes safeArea.yMax() smaller than height.
//
// Threading: frame thread only.
#pragma once

#include "platform/ui/layout/geometry.h"

namespace kx::ui {

struct ScreenMetrics {
  int width = 1080;
  int height = 2340;
  // Empty means the whole screen.
  Rect safeArea;
  float dpi = 420;
};

// Insets of a simulated notch, for hosts without a real one (desktop,
// headless): pixels cut from each side of the full screen.
struct SafeAreaInsets {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

class Screen {
 public:
  static int width();
  static int height();
  // The whole screen when no safe area was set.
  static Rect safeArea();
  static float dpi();
  static const ScreenMetrics& metrics();

  static void SetMetrics(const ScreenMetrics& metrics);
  // Keeps the safe area's insets when the size changes.
  static void SetSize(int width, int height);
  static void SetSafeArea(const Rect& safeArea);
  static void SetSafeAreaInsets(const SafeAreaInsets& insets);

  // Bumped by every change, so canvases notice them without comparing.
  static uint64_t version();
};

}  // namespace kx::ui
