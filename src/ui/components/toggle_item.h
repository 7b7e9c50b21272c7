// ToggleItem: a settings switch with its label, its on/off animation and
// its sounds. Every change of the switch first animates ("On" / "Off") and
// plays the switch sound, then reaches the callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/selectable.h"
#include "ui/components/localized_text.h"

namespace kx {

class ToggleItem : public Component {
 public:
  WeakRef<ui::Toggle> toggle;
  WeakRef<ui::Animator> animator;
  WeakRef<LocalizedText> toggleText;

  // Adds `onChanged` for every later change of the switch.
  void SetToggleCallback(std::function<void(bool)> onChanged);
  void SetToggleText(int32_t locId);
  void SetToggleText(const std::string& text);

  size_t callbackCount() const { return _handlers.size(); }

 protected:
  void OnDestroy() override;

 private:
  std::vector<Subscription> _handlers;
};

}  // namespace kx
