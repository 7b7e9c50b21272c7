/*
 * Wraps each callback in a handler that runs the animation and the sound first, and keeps the
 * subscriptions in _handlers until the item is destroyed.
 */
#include "ui/components/toggle_item.h"

#include <utility>

#include "app/audio/audio_manager.h"
#include "platform/log/log.h"

namespace kx {

void ToggleItem::SetToggleCallback(std::function<void(bool)> onChanged) {
  ui::Toggle* target = toggle.Get();
  if (!target) {
    log::Error("[ToggleItem] SetToggleCallback - no switch on " + name());
    return;
  }
  // The handler is held by the switch's event, so it keeps only a weak reference and does nothing
  // once the item is gone.
  WeakRef<ToggleItem> self(this);
  _handlers.push_back(target->OnValueChanged.Subscribe([self, onChanged = std::move(onChanged)](bool value) {
    ToggleItem* item = self.Get();
    if (!item) return;
    if (ui::Animator* animation = item->animator.Get()) animation->SetTrigger(value ? "On" : "Off");
    AudioManager::PlaySound(value ? AudioManager::SoundIds::ToggleOn : AudioManager::SoundIds::ToggleOff);
    // An empty callback is allowed; the animation and sound still run.
    if (onChanged) onChanged(value);
  }));
}

void ToggleItem::SetToggleText(int32_t locId) {
  if (LocalizedText* text = toggleText.Get()) text->SetLocId(locId);
}

void ToggleItem::SetToggleText(const std::string& text) {
  if (LocalizedText* label = toggleText.Get()) label->SetText(text);
}

void ToggleItem::OnDestroy() { _handlers.clear(); }

}  // namespace kx
