// LoadingPanelController: the cancel button of a loading panel gives up the
// console session being opened.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/widgets/selectable.h"

namespace kx {

class LoadingPanelController : public Component {
 public:
  // Optional: a button whose clicks cancel.
  WeakRef<ui::Button> cancelButton;

  // Disconnects the console session (nothing without one).
  void CancelButtonTapped();

 protected:
  void Start() override;
};

}  // namespace kx
