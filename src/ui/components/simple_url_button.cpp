/*
 * Needs a Button on the same element at Start. The address is read at each tap, so a url set later
 * still counts and an empty one does nothing.
 */
#include "ui/components/simple_url_button.h"

#include "platform/device/system_actions.h"
#include "platform/engine/element.h"
#include "platform/ui/widgets/selectable.h"

namespace kx {

void SimpleUrlButton::OpenUrl(const std::string& address) { platform::OpenExternalAddress(address); }

void SimpleUrlButton::Start() {
  auto* button = GetComponent<ui::Button>();
  if (!button) return;
  button->OnClick.Subscribe(this, [this]() {
    if (!url.empty()) OpenUrl(url);
  });
}

}  // namespace kx
