/*
 * A string arrives either by id, through the localization manager, or as plain text; both ways end
 * in SetText(text), which also shows or hides the view's element.
 */
#include "ui/components/localized_text.h"

#include "localization/localization_manager.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace kx {

ui::Text* LocalizedText::view() const {
  if (ui::Text* text = textView.Get()) return text;
  return GetComponent<ui::Text>();
}

void LocalizedText::SetLocId(int32_t id) {
  locId = id;
  // Without a view the id is only stored, with no warning; a later OnEnable or RefreshAll can show
  // its string.
  if (view()) SetText();
}

void LocalizedText::SetText() {
  if (!isTextLocalized()) return;
  LocalizationManager* localization = LocalizationManager::Instance;
  if (!localization) {
    log::Warning("[LocalizedText] No localization manager - string " + std::to_string(locId) + " not shown on " +
                 name());
    return;
  }
  SetText(localization->GetLocalizedString(locId));
}

// Leaves locId alone, so if an id is set, the next OnEnable or RefreshAll replaces this text with
// the string of that id.
void LocalizedText::SetText(const std::string& text) {
  ui::Text* target = view();
  if (!target) {
    log::Warning("[LocalizedText] No text view on " + name());
    return;
  }
  // The view draws its text in capitals itself (every script it knows).
  if (upperCase) target->SetUpperCase(true);
  target->SetText(text);
  Element* host = target->element();
  // True when the element's state is wrong for the text: active with an empty one, or inactive
  // with one to show.
  if (host->activeSelf() == text.empty()) {
    _showing = true;
    host->SetActive(!text.empty());
    _showing = false;
  }
}

void LocalizedText::OnEnable() {
  if (!_showing) SetText();
}

bool LocalizedText::IsTextEmpty() const {
  ui::Text* target = view();
  return !target || target->text().empty();
}

void LocalizedText::RefreshAll(Engine& engine) {
  for (LocalizedText* text : engine.FindObjectsOfType<LocalizedText>()) {
    // Skipped labels fetch their string in OnEnable when they come back.
    if (text->isActiveAndEnabled()) text->SetText();
  }
}

}  // namespace kx
