// What a scroller asks of its item views. Components on a view's root
// element implement these; a view may have several.
#pragma once

#include "ui/scroller/scroll_model.h"

namespace kx::ui {

// Called whenever the scroller shows a model in the view (a recycled view
// gets another model at any time: recompute everything here).
class IScrollItemView {
 public:
  virtual ~IScrollItemView() = default;
  virtual void SetModel(const ScrollModel& model, int index) = 0;
};

// Told when the view starts or stops showing the scroller's focused model.
class IScrollItemViewFocusListener {
 public:
  virtual ~IScrollItemViewFocusListener() = default;
  virtual void OnScrollFocus() = 0;
  virtual void OnScrollBlur() = 0;
};

}  // namespace kx::ui
