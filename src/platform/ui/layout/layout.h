// Automatic layout: layout groups place and size their children from the
// children's minimum, preferred and flexible sizes; a content size fitter
// sizes its own element to its content.
//
// Sizes come from every ILayoutElement on an element (Text, Image, layout
// groups, LayoutElement). A LayoutElement's values that are set (>= 0) win;
// otherwise the largest value of the others counts. An element with
// LayoutElement::ignoreLayout, or inactive, is left out of its parent's
// group.
//
// The pass (Canvas::UpdateLayout) settles the widths first, top down, and
// then the heights, so a wrapping text's preferred height sees its final
// width.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {

class RectTransform;
struct LayoutSources;

enum class TextAnchor : int32_t {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};
// 0 = left / bottom, 0.5 = centre, 1 = right / top.
float AnchorFractionX(TextAnchor anchor);
float AnchorFractionY(TextAnchor anchor);

// Implemented by components that have a size to offer to a layout.
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const { return -1; }
  // Higher priorities override lower ones (LayoutElement: 1, others 0).
  virtual int layoutPriority() const { return 0; }
};

// Sizes set by the designer; -1 leaves a value to the other components.
class LayoutElement : public Component, public ILayoutElement {
 public:
  bool ignoreLayout() const { return ignoreLayout_; }
  void SetIgnoreLayout(bool value);
  void SetMinWidth(float value);
  void SetMinHeight(float value);
  void SetPreferredWidth(float value);
  void SetPreferredHeight(float value);
  void SetFlexibleWidth(float value);
  void SetFlexibleHeight(float value);

  float minWidth() const override { return minWidth_; }
  float preferredWidth() const override { return preferredWidth_; }
  float flexibleWidth() const override { return flexibleWidth_; }
  float minHeight() const override { return minHeight_; }
  float preferredHeight() const override { return preferredHeight_; }
  float flexibleHeight() const override { return flexibleHeight_; }
  int layoutPriority() const override { return 1; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool ignoreLayout_ = false;
  float minWidth_ = -1;
  float minHeight_ = -1;
  float preferredWidth_ = -1;
  float preferredHeight_ = -1;
  float flexibleWidth_ = -1;
  float flexibleHeight_ = -1;
};

// The combined sizes of an element (axis 0 = width, 1 = height).
struct LayoutUtility {
  static float GetMinSize(const RectTransform* rect, int axis);
  static float GetPreferredSize(const RectTransform* rect, int axis);
  static float GetFlexibleSize(const RectTransform* rect, int axis);
  static float GetMinWidth(const RectTransform* rect) { return GetMinSize(rect, 0); }
  static float GetMinHeight(const RectTransform* rect) { return GetMinSize(rect, 1); }
  static float GetPreferredWidth(const RectTransform* rect) { return GetPreferredSize(rect, 0); }
  static float GetPreferredHeight(const RectTransform* rect) { return GetPreferredSize(rect, 1); }
};

// Base of the horizontal and vertical groups. The settings are fields; a
// change takes effect in the next layout pass (they are watched).
class LayoutGroup : public Component, public ILayoutElement {
 public:
  Edges padding;  // left, bottom, right, top
  float spacing = 0;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool reverseArrangement = false;
  // The group sets the children's size on that axis (else only positions).
  bool childControlWidth = true;
  bool childControlHeight = true;
  // Children take the free space on that axis (as if flexible 1).
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

  // Padding with a different leading and trailing side, as the scroller
  // writes it: (left, right) for horizontal groups, (top, bottom) for
  // vertical ones.
  virtual bool isVertical() const = 0;

  float minWidth() const override { return Total(0, Kind::Min); }
  float preferredWidth() const override { return Total(0, Kind::Preferred); }
  float flexibleWidth() const override { return Total(0, Kind::Flexible); }
  float minHeight() const override { return Total(1, Kind::Min); }
  float preferredHeight() const override { return Total(1, Kind::Preferred); }
  float flexibleHeight() const override { return Total(1, Kind::Flexible); }

  // Places the children along `axis` (the layout pass calls it).
  void SetLayout(int axis);
  // Marks the layout for the next pass.
  void SetDirty();
  // A frame is due only when the settings changed since the last look.
  double IdleSeconds() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  enum class Kind { Min, Preferred, Flexible };
  struct Sizes {
    float min = 0;
    float preferred = 0;
    float flexible = 0;
  };
  // A child's sizes along `axis` as this group sees them.
  Sizes ChildSizes(RectTransform* child, int axis) const;
  std::vector<RectTransform*> childScratch_;
  float Total(int axis, Kind kind) const;
  uint64_t SettingsHash() const;
  uint64_t settingsHash_ = 0;
};

// Children side by side, left to right.
class HorizontalLayoutGroup : public LayoutGroup {
 public:
  bool isVertical() const override { return false; }
};

// Children one below the other, top to bottom.
class VerticalLayoutGroup : public LayoutGroup {
 public:
  bool isVertical() const override { return true; }
};

// The layout components of `rect`'s element, kept until its components
// change.
const LayoutSources& LayoutSourcesOf(const RectTransform& rect);

enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

// Sizes its element to the element's own min or preferred size (from its
// layout group or text), per axis.
class ContentSizeFitter : public Component {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayout(int axis);
  double IdleSeconds() const override;

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  // The fit modes are fields: a change is noticed in LateUpdate.
  FitMode seenHorizontal_ = FitMode::Unconstrained;
  FitMode seenVertical_ = FitMode::Unconstrained;
};

}  // namespace kx::ui
