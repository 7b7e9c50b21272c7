/*
 * Makes plain screens from templates, for use when no richer builder is installed. Console setups
 * are matched by the text in their "__class" field, while the landing, settings and tutorial
 * screens each name a fixed template. All template screens pass through Instantiate, which makes
 * sure the component types are registered first.
 */
#include "ui/screen_builders.h"

#include <string>

#include "network/protocol/json_read.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/text.h"
#include "ui/register_ui_components.h"
#include "ui/ui_screen.h"

namespace kx {

UiScreen* TemplateScreenBuilder::Instantiate(const char* templateName) {
  // Templates refer to components by type name, so the types must be in the registry before a copy
  // is built.
  auto& library = ui::TemplateLibrary::Default();
  RegisterUiScreenComponentsOnce(library.registry());
  return library.Instantiate<UiScreen>(templateName, nullptr);
}

// Two waiting classes share one template and differ in touch handling. A setup of an unlisted
// class is logged and gives null.
UiScreen* TemplateScreenBuilder::BuildGenericScreen(const LightJSON::JSONPtr& setup, bool /*isPopup*/) {
  const std::string setupClass = protocol::ReadText(setup, "__class");
  const bool blocking = setupClass == "KX_DisabledScreenPhoneUiData";
  if (blocking || setupClass == "KX_SimplePhoneUiData") {
    UiScreen* screen = Instantiate("screen_waiting");
    if (!screen) return nullptr;
    // A template without this element still gives a usable screen, just without the text.
    if (Element* message = screen->element()->FindDeep("Message")) {
      if (auto* text = message->GetComponent<ui::Text>()) text->SetText(protocol::ReadText(setup, "displayText"));
    }
    // The disabled form swallows every touch; the simple one lets them by.
    if (Element* background = screen->element()->FindDeep("Background")) {
      if (auto* graphic = background->GetComponent<ui::Graphic>()) graphic->raycastTarget = blocking;
    }
    return screen;
  }
  if (setupClass == "KX_PhoneUiData") return Instantiate("screen_empty");
  log::Info("UIManager: no screen for the setup class '" + setupClass + "'");
  return nullptr;
}

void TemplateScreenBuilder::AddKX2019NavBar(UiScreen* /*screen*/, const LightJSON::JSONPtr& /*setup*/) {}

UiScreen* TemplateScreenBuilder::BuildSearchFieldPopup(bool /*isPassword*/) {
  log::Info("UIManager: no keyboard popup builder installed");
  return nullptr;
}

UiScreen* TemplateScreenBuilder::BuildLandingScreen() { return Instantiate("screen_landing"); }
UiScreen* TemplateScreenBuilder::BuildSettingsScreen(bool /*fromGame*/) { return Instantiate("screen_settings"); }
UiScreen* TemplateScreenBuilder::BuildControllerTutorialScreen() { return Instantiate("screen_controller_tutorial"); }

}  // namespace kx
