/*
 * Finds the label on first use and keeps it in localizedText, so later ids skip the search;
 * LocalizedText::SetLocId does the string lookup.
 */
#include "ui/components/generic_button.h"

#include "platform/engine/element.h"
#include "platform/log/log.h"

namespace kx {

void GenericButton::SetLocID(int32_t locId) {
  LocalizedText* label = localizedText.Get();
  if (!label) label = element()->GetComponentInChildren<LocalizedText>(true);
  if (!label) {
    log::Error("[GenericButton] SetLocID - no localized label on " + element()->Path());
    return;
  }
  localizedText = WeakRef<LocalizedText>(label);
  label->SetLocId(locId);
}

}  // namespace kx
