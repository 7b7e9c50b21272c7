/*
 * Gives the buttons of the settings list their behaviour. The legal page button waits in a routine
 * before it opens the address. The debug buttons share BindDebugButton, called from Awake, which
 * either hides the element or subscribes its tap; their handlers then work through the
 * localization or UI manager and do nothing when that manager is absent.
 */
#include "app/settings/settings_buttons.h"

#include "app/settings/settings_links.h"
#include "app/settings/settings_screen_builder.h"
#include "localization/localization_manager.h"
#include "media/news/news_popup.h"
#include "platform/build_settings.h"
#include "platform/device/system_actions.h"
#include "platform/engine/element.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/components/localized_text.h"
#include "ui/screen_builders.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx {

void PrivacyPolicyButton::OpenLink() { StartRoutine(OpenLater()); }

Routine PrivacyPolicyButton::OpenLater() {
  co_await WaitSeconds(kOpenDelaySeconds);
  OpenURL();
}

void PrivacyPolicyButton::OpenURL() {
  const LocalizationManager* localization = LocalizationManager::Instance;
  // Without a localization manager the English page is opened.
  const std::string language = localization ? localization->GetTwoLanguageFromSystemLanguage() : "en";
  platform::OpenExternalAddress(SettingsLinks::LegalPage(language));
}

namespace {

// Hides `owner` outside debug builds; otherwise binds the tap of its
// element's Button to `onTap`.
template <class C>
void BindDebugButton(C* owner, void (C::*onTap)()) {
  // The flag is read when the button wakes, so a test has to set it before the button is built; a
  // later change does not bring a hidden button back.
  if (!SettingsScreenBuilder::debugBuild) {
    owner->element()->SetActive(false);
    return;
  }
  // The owner's type depends on C, so the `template` keyword is needed for this call to parse.
  if (auto* button = owner->template GetComponent<ui::Button>()) {
    WeakRef<C> self(owner);
    button->OnClick.Subscribe(owner, [self, onTap]() {
      if (C* target = self.Get()) (target->*onTap)();
    });
  }
}

}  // namespace

void DebugLocaButton::Awake() { BindDebugButton(this, &DebugLocaButton::ToggleDebugLocalization); }

// The label may be a child, and a template makes the children only after the root's components, so
// Awake would be too early to look for it.
void DebugLocaButton::Start() { RefreshLabel(); }

void DebugLocaButton::ToggleDebugLocalization() {
  LocalizationManager* localization = LocalizationManager::Instance;
  if (!localization) return;
  localization->IsDebugMode = !localization->IsDebugMode;
  // Comes after the flip, so that the texts are refreshed under the new mode.
  LocalizedText::RefreshAll(engine());
  RefreshLabel();
}

void DebugLocaButton::RefreshLabel() {
  ui::Text* text = label.Get();
  // The text found here is not kept in `label`; it is looked up again on the next refresh.
  if (!text) text = element()->GetComponentInChildren<ui::Text>(true);
  if (!text) return;
  const bool on = LocalizationManager::Instance && LocalizationManager::Instance->IsDebugMode;
  text->SetText(on ? "String Id Display On" : "String Id Display Off");
}

void DebugEnvironmentButton::Awake() { BindDebugButton(this, &DebugEnvironmentButton::OpenDebugEnvironmentMenu); }

void DebugEnvironmentButton::OpenDebugEnvironmentMenu() {
  UiManager* ui = UiManager::Instance;
  if (!ui) return;
  if (UiScreen* form = TemplateScreenBuilder::Instantiate("settings_debug_environment")) {
    ui->DisplayAppPopupScreen(form, 0, false);
  }
}

}  // namespace kx

namespace kx {

void DebugNewsButton::Awake() { BindDebugButton(this, &DebugNewsButton::ShowSampleNews); }

void DebugNewsButton::ShowSampleNews() {
  UiManager* ui = UiManager::Instance;
  // Each lookup passes null on to the next, so the single test of `news` covers a missing manager,
  // template or NewsPopup.
  UiScreen* screen = ui ? TemplateScreenBuilder::Instantiate("media_news_popup") : nullptr;
  auto* news = screen ? screen->GetComponent<NewsPopup>() : nullptr;
  if (!news) return;
  NewsService::NewsData item;
  item.Title = "Sample news";
  item.Body = "A news item with a video, as the news service would deliver it.";
  item.MediaUrl = "local://images/placeholders/cover_1.png";
  item.Links["video"] = build::KX_DEMO_VIDEO_URL;
  // Filled before it is displayed, so the popup does not come up empty.
  news->Setup(item);
  ui->DisplayAppPopupScreen(screen, 0, true);
}

}  // namespace kx
