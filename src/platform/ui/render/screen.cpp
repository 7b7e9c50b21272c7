/*
 * Holds the single screen state behind Screen's static methods. Each setter raises the version,
 * even when the new values equal the old. Insets are not stored as such: they become a rectangle
 * at the current size, so the size must be set before them.
 */
#include "platform/ui/render/screen.h"

#include <algorithm>

namespace kx::ui {
namespace {

struct State {
  ScreenMetrics metrics;
  uint64_t version = 1;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

int Screen::width() { return state().metrics.width; }
int Screen::height() { return state().metrics.height; }
float Screen::dpi() { return state().metrics.dpi; }
const ScreenMetrics& Screen::metrics() { return state().metrics; }
uint64_t Screen::version() { return state().version; }

Rect Screen::safeArea() {
  const ScreenMetrics& m = state().metrics;
  if (m.safeArea.empty()) return Rect(0, 0, static_cast<float>(m.width), static_cast<float>(m.height));
  return m.safeArea;
}

void Screen::SetMetrics(const ScreenMetrics& metrics) {
  State& s = state();
  s.metrics = metrics;
  s.metrics.width = std::max(1, metrics.width);
  s.metrics.height = std::max(1, metrics.height);
  ++s.version;
}

void Screen::SetSize(int width, int height) {
  State& s = state();
  // Taken before the size changes, to recover the top and right insets. With height 2340 and a
  // safe area ending at 2240, top is 100, so a new height of 1920 moves that edge to 1820. Left
  // and bottom are plain offsets from the origin and carry over.
  const Rect old = safeArea();
  const float top = static_cast<float>(s.metrics.height) - old.yMax();
  const float right = static_cast<float>(s.metrics.width) - old.xMax();
  const bool hadSafeArea = !s.metrics.safeArea.empty();
  s.metrics.width = std::max(1, width);
  s.metrics.height = std::max(1, height);
  if (hadSafeArea) {
    s.metrics.safeArea = Rect::MinMax(old.x, old.y, static_cast<float>(s.metrics.width) - right,
                                      static_cast<float>(s.metrics.height) - top);
  }
  ++s.version;
}

void Screen::SetSafeArea(const Rect& safeArea) {
  state().metrics.safeArea = safeArea;
  ++state().version;
}

void Screen::SetSafeAreaInsets(const SafeAreaInsets& insets) {
  const ScreenMetrics& m = state().metrics;
  // Zero insets store an empty rectangle, which keeps meaning the whole screen after a resize.
  if (insets.top == 0 && insets.bottom == 0 && insets.left == 0 && insets.right == 0) {
    SetSafeArea(Rect());
    return;
  }
  SetSafeArea(Rect::MinMax(static_cast<float>(insets.left), static_cast<float>(insets.bottom),
                           static_cast<float>(m.width - insets.right), static_cast<float>(m.height - insets.top)));
}

}  // namespace kx::ui
