// BlockScrollEnoughtSpace: keeps the scroll area on its element (and the
// scrollbar of its axis) off while the content fits in the viewport, so a
// short list does not wobble under the finger.
#pragma once

#include "platform/engine/component.h"

namespace kx {

namespace ui {
class ScrollRect;
class Scrollbar;
}  // namespace ui

class BlockScrollEnoughtSpace : public Component {
 public:
  // Applies the rule now (it runs every frame anyway).
  void Refresh();
  // Idle while the scroll area and its bar already match the content.
  double IdleSeconds() const override;

 protected:
  void LateUpdate() override { Refresh(); }
  void Start() override { Refresh(); }

 private:
  // What the rule asks for now (no scroll area: nothing to do).
  struct Want {
    ui::ScrollRect* scroll = nullptr;
    ui::Scrollbar* bar = nullptr;
    bool needed = false;
    bool Matches() const;
  };
  Want Evaluate() const;
};

}  // namespace kx
