/*
 * Instantiates the waiting panel's card once, at start, if both anchor and template name are set.
 */
#include "console_screens/screen_anchors.h"

#include "platform/ui/templates/template_library.h"

namespace kx {

void WaitingScreenController::Start() {
  if (cardAnchor && !cardBanner.empty()) ui::TemplateLibrary::Default().Instantiate(cardBanner.name, cardAnchor.Get());
}

}  // namespace kx
