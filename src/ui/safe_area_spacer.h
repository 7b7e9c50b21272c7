// Markers placed in layouts for phones with notches. A SafeAreaSpacer is a
// layout element whose height the screen manager sets from the safe area at
// start-up; a FullScreenRectNotch stretches its rectangle back over the
// spacers to the physical screen edges.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class RectTransform;
}

namespace kx {

enum class SpacerType : int32_t { None = 0, Top = 1, Left = 2, Bottom = 3, Right = 4 };

class SafeAreaSpacer : public Component {
 public:
  SpacerType spacerType = SpacerType::None;
  // Fired on this element's animator whenever the spacer becomes visible.
  std::string trigger;

 protected:
  void OnEnable() override;
};

class FullScreenRectNotch : public Component {
 public:
  // Default: this element's rectangle.
  WeakRef<ui::RectTransform> fullScreenRect;

 protected:
  void Start() override;
};

}  // namespace kx
