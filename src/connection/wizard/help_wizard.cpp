/*
 * Copies the scroll bar's active state to the outline image's enabled state, with IdleSeconds
 * making the same comparison as Update so that a frame is due just when there is something to
 * change.
 */
#include "connection/wizard/help_wizard.h"

#include <limits>

#include "platform/engine/element.h"
#include "platform/ui/widgets/image.h"

namespace kx {

HelpWizard::Parts HelpWizard::FindParts() const {
  Element* scroll = element()->Find("Scroll");
  Element* bar = scroll ? scroll->Find("Scrollbar") : nullptr;
  ui::Image* outline = scroll ? scroll->GetComponent<ui::Image>() : nullptr;
  // Both parts or neither, so callers need to test the outline alone.
  if (!bar || !outline) return {};
  return {bar, outline};
}

void HelpWizard::Update() {
  const Parts parts = FindParts();
  if (!parts.outline) return;
  if (parts.outline->enabled() != parts.bar->activeSelf()) parts.outline->SetEnabled(parts.bar->activeSelf());
}

double HelpWizard::IdleSeconds() const {
  const Parts parts = FindParts();
  if (parts.outline && parts.outline->enabled() != parts.bar->activeSelf()) return 0;
  return std::numeric_limits<double>::infinity();
}

}  // namespace kx
