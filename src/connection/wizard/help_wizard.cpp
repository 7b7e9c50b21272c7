#include "connection/wizard/help_wizard.h"

#include "platform/engine/element.h"
#include "platform/ui/widgets/image.h"

namespace kx {

void HelpWizard::Update() {
  Element* scroll = element()->Find("Scroll");
  Element* bar = scroll ? scroll->Find("Scrollbar") : nullptr;
  ui::Image* outline = scroll ? scroll->GetComponent<ui::Image>() : nullptr;
  if (!bar || !outline) return;
  if (outline->enabled() != bar->activeSelf()) outline->SetEnabled(bar->activeSelf());
}

}  // namespace kx
