// The wizard page's scroll view: its outline shows only while the content
// is taller than the page, that is while the scroll bar is up (which
// BlockScrollEnoughtSpace decides), so a short page stays a plain card.
//
// A component on the page's root, added by the page's builder; frame
// thread only. It reads the page's own "Scroll" and "Scroll/Scrollbar".
#pragma once

#include "platform/engine/component.h"

namespace kx::ui {
class Image;
}

namespace kx {

class HelpWizard : public Component {
 public:
  // The scroll bar is shown and hidden by other frame-thread components in
  // their own frames; a frame is due only while the outline lags behind it.
  double IdleSeconds() const override;

 protected:
  void Update() override;

 private:
  struct Parts {
    Element* bar = nullptr;
    ui::Image* outline = nullptr;
  };
  Parts FindParts() const;
};

}  // namespace kx
