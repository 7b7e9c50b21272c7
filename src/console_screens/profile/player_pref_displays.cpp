/*
 * Shows stored profile values on a card, each component driving one text or graphic. The base
 * class settles its target in Awake, reads once in Start and reads again for each setup or profile
 * message between OnEnable and OnDisable. A message is only a signal: the overrides here ignore
 * its content and read the preference store, so a new value shows only once it has been stored.
 */
#include "console_screens/profile/player_pref_displays.h"

#include "app/core/pref_keys.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"

namespace kx {

namespace {

platform::PlayerPrefs& Prefs() { return platform::PlayerPrefs::Instance(); }

bool IsText(const ui::Graphic* g) { return dynamic_cast<const ui::Text*>(g) != nullptr; }

}  // namespace

void AbstractPlayerPref::Awake() {
  if (!customComponent) customComponent = GetComponent<ui::Graphic>();
}

// Without a session nothing is subscribed, and Start is then the only refresh made from here. The
// handlers hold a bare `this`, so they must go with sessionEvents_ in OnDisable.
void AbstractPlayerPref::OnEnable() {
  ConsoleNetworkManager* session = ConsoleNetworkManager::Instance;
  if (!session) return;
  auto refresh = [this](const LightJSON::JSONPtr& message) { UpdatePrefs(message); };
  session->OnSetupMessageReceived.Subscribe(&sessionEvents_, refresh);
  session->OnProfileMessageReceived.Subscribe(&sessionEvents_, refresh);
}

void AbstractPlayerPref::Start() { UpdatePrefs(nullptr); }

void AbstractPlayerPref::OnDisable() { sessionEvents_.Clear(); }

// Null for an unset target as well as for a graphic that is not a text, so callers can use it to
// choose between writing words and tinting.
ui::Text* AbstractPlayerPref::text() const { return dynamic_cast<ui::Text*>(customComponent.Get()); }

void PlayerPrefName::UpdatePrefs(const LightJSON::JSONPtr&) {
  if (ui::Text* t = text()) t->SetText(Prefs().GetString(PrefKeys::Name));
}

void PlayerPrefColor::UpdatePrefs(const LightJSON::JSONPtr&) {
  ui::Graphic* g = graphic();
  if (!g || IsText(g)) return;
  float r = Prefs().GetFloat(PrefKeys::Red);
  float gr = Prefs().GetFloat(PrefKeys::Green);
  float b = Prefs().GetFloat(PrefKeys::Blue);
  // Three zero channels count as no stored colour: 0, 0, 0 shows as grey 0.22, while 0, 0, 0.1 is
  // used as it is. A stored pure black therefore also shows grey.
  if (r == 0 && gr == 0 && b == 0) r = gr = b = kUnsetGrey;
  g->SetColor(ui::Color(r, gr, b, g->color().a));
}

void PlayerPrefAlias::UpdatePrefs(const LightJSON::JSONPtr&) {
  const std::string alias = Prefs().GetString(PrefKeys::AliasName);
  element()->SetActive(!alias.empty());
  ui::Graphic* g = graphic();
  if (!g) return;
  if (ui::Text* t = text()) {
    t->SetText(alias);
    return;
  }
  // A non-text target takes the alias colour instead of the words and keeps its own alpha.
  g->SetColor(ui::Color(Prefs().GetFloat(PrefKeys::RedAlias), Prefs().GetFloat(PrefKeys::GreenAlias),
                        Prefs().GetFloat(PrefKeys::BlueAlias), g->color().a));
}

void PlayerPrefImage::UpdatePrefs(const LightJSON::JSONPtr&) {
  const std::string url = Prefs().GetString(PrefKeys::AvatarUrl);
  auto* loader = GetComponent<ResourceLoading::ImageLoader>();
  if (!url.empty() && loader) {
    loader->SetImageUrl(url);
    // Full white replaces an earlier tint, alpha included, once there is an avatar to load.
    if (ui::Graphic* g = graphic(); g && !IsText(g)) g->SetColor(ui::Color(1, 1, 1, 1));
  }
  auto* animator = GetComponent<ui::Animator>();
  if (!animator) {
    log::Info("PlayerPrefImage : No animator attached to " + element()->name());
    return;
  }
  animator->SetBool("AvatarIsShiny", Prefs().GetString(PrefKeys::AvatarSpecialEffect) == "1");
}

void PlayerPrefPortraitBorder::UpdatePrefs(const LightJSON::JSONPtr&) {
  const std::string border = Prefs().GetString(IsFront ? PrefKeys::PortraitBorderFront : PrefKeys::PortraitBorderBack);
  // An empty border only disables the graphic; the loader keeps its last URL.
  if (ui::Graphic* g = graphic()) g->SetEnabled(!border.empty());
  if (border.empty()) return;
  if (auto* loader = GetComponent<ResourceLoading::ImageLoader>()) loader->SetImageUrl(border);
}

}  // namespace kx
