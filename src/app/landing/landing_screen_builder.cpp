/*
 * Instantiates the landing and tutorial templates and wires their buttons in code. Both builders
 * return null when the template gives no screen, while a missing child only leaves that part
 * unwired. Taps reach the connection manager through PlayButton on the landing screen and directly
 * from the tutorial's button.
 */
#include "app/landing/landing_screen_builder.h"

#include "app/landing/play_button.h"
#include "connection/connection_manager.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/screen_builders.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"
#include "ui/ui_sounds.h"

namespace kx {

UiScreen* LandingScreenBuilder::BuildLandingScreen() {
  UiScreen* screen = TemplateScreenBuilder::Instantiate("screen_landing");
  if (!screen) return nullptr;
  Element* root = screen->element();
  root->AddComponent<LandingScreen>();
  Element* play = root->FindPath("PlayCont/PlayBtn");
  // LandingScreen is already attached and finds its own buttons in Start, so settings and back do
  // not depend on the Play button being there.
  if (!play) return screen;
  auto* button = play->AddComponent<PlayButton>();
  if (Element* label = play->Find("Label")) button->playText = label->GetComponent<ui::Text>();
  if (Element* detail = root->FindPath("PlayCont/DiscoveryText")) button->discoveryText = detail->GetComponent<ui::Text>();
  if (auto* tap = play->GetComponent<ui::Button>()) tap->OnClick.Subscribe(button, [button] { button->OpenStart(); });
  play->SetActive(true);
  return screen;
}

UiScreen* LandingScreenBuilder::BuildControllerTutorialScreen() {
  UiScreen* screen = TemplateScreenBuilder::Instantiate("screen_controller_tutorial");
  if (!screen) return nullptr;
  if (Element* done = screen->element()->Find("IDidItBtn")) {
    if (auto* tap = done->GetComponent<ui::Button>()) {
      tap->OnClick.Subscribe(screen, [] {
        // The managers are looked up at each tap, so the handler keeps no pointer that could
        // outlive them.
        if (UiManager::Instance) UiManager::Instance->DisplayAppPopupScreen(nullptr, 0, false, -1, true);
        UiSounds::Play(UiSounds::SoundIds::Validation);
        if (ConnectionManager::Instance) ConnectionManager::Instance->LaunchConnectionFlow();
      });
    }
  }
  return screen;
}

}  // namespace kx
