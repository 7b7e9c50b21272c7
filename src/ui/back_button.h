// On-screen back buttons. BackButton makes its button the one the back key
// presses on the enclosing screen; BasicBackButton makes its button close
// the application popup layer.
//
// Threading: frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Button;
}

namespace kx {

class BackButton : public Component {
 protected:
  void Start() override;
  // The button's click handlers go with the marker.
  void OnDestroy() override;

 private:
  WeakRef<ui::Button> button_;
};

class BasicBackButton : public Component {
 protected:
  void Start() override;
};

}  // namespace kx
