/*
 * Assembles the settings screen from named templates and registers the component types they use.
 * BuildSettingsScreen makes the screen and its switches and stops there when opened from a game.
 * Otherwise it adds the scroll list, connects it to the controller, and fills it with the action
 * buttons and then the debug tools. Tap handlers reach their target through a weak reference or
 * look up a singleton when they run, since they are called long after the build is over.
 */
#include "app/settings/settings_screen_builder.h"

#include <utility>

#include "app/audio/audio_manager.h"
#include "app/core/pref_keys.h"
#include "app/settings/debug_environment_screen.h"
#include "app/settings/settings_buttons.h"
#include "app/settings/settings_controller.h"
#include "platform/ui/widgets/input_field.h"
#include "localization/string_ids.h"
#include "online/mobile_toolkit/crvmobile_toolkit.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/scroll_rect.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/slider.h"
#include "ui/components/generic_button.h"
#include "ui/components/generic_scroll_rect.h"
#include "ui/components/toggle_item.h"
#include "ui/screen_builders.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx {

namespace {

constexpr char kScreenTemplate[] = "settings_screen";
constexpr char kToggleTemplate[] = "settings_toggle_item";
constexpr char kScrollListTemplate[] = "settings_scroll_list";
constexpr char kLongButtonTemplate[] = "settings_long_button";
constexpr char kDebugLocaTemplate[] = "settings_debug_loca_button";
constexpr char kDebugEnvironmentTemplate[] = "settings_debug_environment_button";
constexpr char kDebugNewsTemplate[] = "settings_debug_news_button";
constexpr char kDeleteTicketText[] = "Delete crv ticket";
constexpr char kProxyText[] = "Activate proxy?";

// A switch's new state is stored at once, so it survives the app being
// killed.
void SavePreferences() { platform::PlayerPrefs::Instance().Save(); }

}  // namespace

// Makes one switch row. Null comes back when the template cannot be instantiated, so callers check
// the result before they set its text.
ToggleItem* SettingsScreenBuilder::AddToggle(Element* container, const char* name, std::function<void(bool)> onChanged,
                                             bool initialState) {
  ToggleItem* item = ui::TemplateLibrary::Default().Instantiate<ToggleItem>(kToggleTemplate, container);
  if (!item) return nullptr;
  item->element()->SetName(name);
  // The stored state is shown before the handler exists, so showing it is
  // not taken for a change.
  if (ui::Toggle* toggle = item->toggle.Get()) toggle->SetIsOn(initialState);
  item->SetToggleCallback(std::move(onChanged));
  return item;
}

// Makes one button row, or returns null when its template fails. A null name, a locId of 0 and an
// empty onTap each leave that part as the template has it, which is how the debug rows use it.
Element* SettingsScreenBuilder::AddLongButton(Element* list, const char* templateName, const char* name,
                                              int32_t locId, std::function<void()> onTap) {
  Element* root = ui::TemplateLibrary::Default().Instantiate(templateName, list);
  if (!root) return nullptr;
  if (name) root->SetName(name);
  if (locId != 0) {
    if (auto* label = root->GetComponent<GenericButton>()) label->SetLocID(locId);
  }
  if (onTap) {
    // The button is passed as the subscription's owner, because this static helper has no
    // component of its own to name.
    if (auto* button = root->GetComponent<ui::Button>()) button->OnClick.Subscribe(button, std::move(onTap));
  }
  return root;
}

UiScreen* SettingsScreenBuilder::BuildSettingsScreen(bool fromGame) {
  UiScreen* screen = TemplateScreenBuilder::Instantiate(kScreenTemplate);
  if (!screen) return nullptr;
  auto* controller = screen->element()->GetComponent<SettingsController>();
  // A faulty template is logged but its bare screen is still returned; null is kept for a screen
  // that could not be instantiated at all.
  if (!controller || !controller->containerToggle || !controller->containerButtons) {
    log::Error("[SettingsScreenBuilder] BuildSettingsScreen - the settings template has no SettingsController");
    return screen;
  }

  Element* toggles = controller->containerToggle.Get();
  AudioManager* audio = AudioManager::Instance;
  UiManager* ui = UiManager::Instance;
  // One row of the switch table. `apply` can be a plain function pointer because the lambdas
  // capture nothing: they look up the manager when the switch is flipped and skip the change if it
  // is gone.
  struct Switch {
    const char* name;
    int32_t locId;
    bool state;
    void (*apply)(bool);
  };
  // The state is read once, while building. Without the managers, mute and invert axis show as off
  // and vibration shows as on.
  const Switch switches[] = {
      {"ToggleMute", StringId::MuteSound, audio && audio->Mute(),
       [](bool v) { if (AudioManager::Instance) AudioManager::Instance->SetMute(v); }},
      {"ToggleInvertAxis", StringId::InvertAxis, ui && ui->InvertDirection(),
       [](bool v) { if (UiManager::Instance) UiManager::Instance->SetInvertDirection(v); }},
      {"ToggleVibration", StringId::Vibration, !audio || audio->Vibrate(),
       [](bool v) { if (AudioManager::Instance) AudioManager::Instance->SetVibrate(v); }},
  };
  for (const Switch& entry : switches) {
    // The handler gets a copy of the pointer; a reference to `entry` would dangle, as the table
    // ends with this function.
    auto apply = entry.apply;
    ToggleItem* item = AddToggle(
        toggles, entry.name,
        [apply](bool value) {
          // Applied before saving, so that the save comes after whatever the setter stored.
          apply(value);
          SavePreferences();
        },
        entry.state);
    // The text is set from a string id, unlike the proxy switch below, which has a fixed text.
    if (item) item->SetToggleText(entry.locId);
  }
  // From a game the action area is hidden and no list is built. The controller's scroll references
  // then stay unset, which its outline check accepts.
  if (fromGame) {
    controller->containerButtons->SetActive(false);
    return screen;
  }

  auto* scroll = ui::TemplateLibrary::Default().Instantiate<GenericScrollRect>(kScrollListTemplate,
                                                                             controller->containerButtons.Get());
  if (!scroll) return screen;
  if (ui::VerticalLayoutGroup* group = scroll->GetVerticalLayoutGroup()) group->spacing = kActionSpacing;
  ui::ScrollRect* scrollRect = scroll->GetScrollRect();
  // The list comes from a template of its own, so these references are set in code; the
  // registration below gives templates only the two containers.
  controller->scrollrect = WeakRef<ui::ScrollRect>(scrollRect);
  if (scrollRect) controller->scrollBarVertical = scrollRect->verticalScrollbar;
  // The graphic on the list's root serves as both the viewport image and the outline that follows
  // the scroll bar.
  auto* outline = scroll->GetComponent<ui::Graphic>();
  controller->viewportImage = WeakRef<ui::Graphic>(outline);
  controller->scrollViewOutline = WeakRef<ui::Graphic>(outline);
  // Rows go into the scroll content when there is one, otherwise straight under the list's root,
  // so the buttons are still added.
  Element* list = scrollRect && scrollRect->content ? scrollRect->content->element() : scroll->element();

  // If the screen is destroyed before a handler runs, the reference is empty and the tap is
  // dropped.
  WeakRef<SettingsController> self(controller);
  AddLongButton(list, kLongButtonTemplate, "BtnManualPairing", StringId::ManualPairing, [self]() {
    if (self) self->ShowPairingCodeScreen();
  });
  // No handler is passed, because the tap's target is a PrivacyPolicyButton that can be added only
  // once the row exists. The component is needed for the routine that delays the opening.
  if (Element* terms = AddLongButton(list, kLongButtonTemplate, "BtnTerms", StringId::TermsAndConditions, nullptr)) {
    auto* privacy = terms->AddComponent<PrivacyPolicyButton>();
    WeakRef<PrivacyPolicyButton> link(privacy);
    if (auto* button = terms->GetComponent<ui::Button>()) {
      button->OnClick.Subscribe(button, [link]() {
        if (link) link->OpenLink();
      });
    }
  }
  AddLongButton(list, kLongButtonTemplate, "BtnLicenses", StringId::Licenses, [self]() {
    if (self) self->ShowLicenses();
  });
  AddLongButton(list, kLongButtonTemplate, "BtnFeedback", StringId::GiveFeedback, [self]() {
    if (self) self->GiveFeedback();
  });
  // From here on debug builds only; elsewhere these rows are not even instantiated, so the
  // buttons' own check in Awake is a second guard.
  if (!debugBuild) return screen;

  // These three rows take name, text and tap from their templates. BindDebugButton subscribes the
  // tap, so a handler passed here would run in addition to it.
  AddLongButton(list, kDebugLocaTemplate, nullptr, 0, nullptr);
  AddLongButton(list, kDebugEnvironmentTemplate, nullptr, 0, nullptr);
  AddLongButton(list, kDebugNewsTemplate, nullptr, 0, nullptr);
  // With locId 0 no string id is set; the fixed text is written to the label once the row exists.
  if (Element* deleteTicket = AddLongButton(list, kLongButtonTemplate, "BtnDeleteTicket", 0, []() {
        log::Info("[SettingsScreenBuilder] Deleting the stored access token");
        CrvmobileToolkit::instance().DeleteAccessToken();
      })) {
    if (auto* label = deleteTicket->GetComponentInChildren<LocalizedText>(true)) label->SetText(kDeleteTicketText);
  }
  // The proxy choice is kept as the text "true" or "false", and any other stored text reads as
  // off. The handler only stores it; nothing here turns a proxy on. The row goes into the action
  // list, not among the three switches above.
  ToggleItem* proxy = AddToggle(
      list, "ToggleProxy",
      [](bool value) {
        platform::PlayerPrefs::Instance().SetString(PrefKeys::ToggleProxySettings, value ? "true" : "false");
        SavePreferences();
      },
      platform::PlayerPrefs::Instance().GetString(PrefKeys::ToggleProxySettings) == "true");
  if (proxy) {
    proxy->SetToggleText(std::string(kProxyText));
    // A switch row stands among long buttons here, so it is given a minimum height of its own.
    if (auto* layout = proxy->GetComponent<ui::LayoutElement>()) layout->SetMinHeight(kProxyToggleMinHeight);
  }
  return screen;
}

// The quoted names are what templates refer to, so renaming one breaks the templates that use it.
// Ref lists the members a template may connect; the controller's scroll members are absent because
// the builder sets them.
void RegisterSettingsComponents(ui::ComponentRegistry& registry) {
  registry.Register<SettingsController>("SettingsController")
      .Ref("containerToggle", &SettingsController::containerToggle)
      .Ref("containerButtons", &SettingsController::containerButtons);
  registry.Register<PrivacyPolicyButton>("PrivacyPolicyButton");
  registry.Register<DebugLocaButton>("DebugLocaButton").Ref("label", &DebugLocaButton::label);
  registry.Register<DebugEnvironmentButton>("DebugEnvironmentButton");
  registry.Register<DebugNewsButton>("DebugNewsButton");
  registry.Register<DebugEnvironmentScreen>("DebugEnvironmentScreen")
      .Ref("BuildIdField", &DebugEnvironmentScreen::BuildIdField)
      .Ref("OnlineServerField", &DebugEnvironmentScreen::OnlineServerField);
}

}  // namespace kx
