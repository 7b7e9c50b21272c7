// PooledButton: a button that pooled lists move between parents. When its
// parent changes, it shows at once whether its new enclosing groups allow
// interaction, rather than keeping the look it had under the old parent
// until its next state change.
#pragma once

#include "platform/ui/widgets/selectable.h"

namespace kx {

class PooledButton : public ui::Button {
 public:
  double IdleSeconds() const override;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void FollowParent();
  const Element* _parent = nullptr;
};

}  // namespace kx
