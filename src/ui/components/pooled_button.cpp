/*
 * Remembers the last parent seen and compares it on enabling and in each update. A new parent
 * makes IdleSeconds return 0, so the change is not slept through.
 */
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

double PooledButton::IdleSeconds() const {
  return element()->parent() != _parent ? 0.0 : ui::Button::IdleSeconds();
}

void PooledButton::FollowParent() {
  if (element()->parent() == _parent) return;
  _parent = element()->parent();
  RefreshState(true);
}

}  // namespace kx
