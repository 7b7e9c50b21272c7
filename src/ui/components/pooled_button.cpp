#include "ui/components/pooled_button.h"

#include "platform/engine/element.h"

namespace kx {

void PooledButton::OnEnable() {
  ui::Button::OnEnable();
  FollowParent();
}

void PooledButton::Update() {
  FollowParent();
  ui::Button::Update();
}

void PooledButton::FollowParent() {
  if (element()->parent() == _parent) return;
  _parent = element()->parent();
  RefreshState(true);
}

}  // namespace kx
