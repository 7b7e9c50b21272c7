/*
 * Builds the wizard's pages from UI templates and connects their buttons to the connection
 * manager. BuildWizardScreen makes the common page with its title, explanation and close action,
 * and hands back the column to which the page builders add entries, pictures and notes; the keypad
 * has a template of its own. Entry actions look the manager up when tapped, not when the page is
 * built. Undisplaying some pages resets the choice they ask for, while closing a wizard page ends
 * the statistics session and resets the whole wizard. A builder returns null when its template
 * cannot be instantiated.
 */
#include "connection/wizard/wizard_screen_builder.h"

#include "app/statistics/statistics.h"
#include "connection/connection_manager.h"
#include "connection/pairing_code_format.h"
#include "connection/self_test/network_self_test_view.h"
#include "connection/wizard/help_wizard.h"
#include "connection/wizard/pairing_content.h"
#include "localization/custom_values.h"
#include "connection/wizard/wizard_helpers.h"
#include "localization/localization_manager.h"
#include "network/console/title_database.h"
#include "platform/build_settings.h"
#include "platform/device/system_actions.h"
#include "platform/log/log.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"
#include "ui/ui_sounds.h"

namespace kx {

namespace {

using wizard::Localized;
using wizard::CloseAppPopupLayer;

using Sounds = UiSounds::SoundIds;

constexpr char kPageTemplate[] = "wizard_page";
constexpr char kEntryTemplate[] = "wizard_entry";
constexpr char kNoteTemplate[] = "wizard_note";
constexpr char kKeypadTemplate[] = "wizard_keypad";
constexpr char kPictureTemplate[] = "wizard_picture";
constexpr char kPictureFolder[] = "images/ConnectionWizard/";
constexpr char kCodeColorOpen[] = "<color=#0FB7DAFF>";
constexpr char kColorClose[] = "</color>";

// The builder constructed last, not owned here; null when there is none.
WizardScreenBuilder* g_current = nullptr;

// Can be null, so callers check it at each use.
ConnectionManager* Manager() { return ConnectionManager::Instance; }

// A missing element or label is passed over, so a template may leave a part out.
void SetText(Element* root, std::string_view path, const std::string& text) {
  Element* element = root ? root->FindPath(path) : nullptr;
  ui::Text* label = element ? element->GetComponent<ui::Text>() : nullptr;
  if (label) label->SetText(text);
}

// Empty for a type that is not in the platform list.
std::string PlatformName(ConsoleType type) {
  const PlatformItem* item = WizardScreenBuilder::FindPlatform(type);
  return item ? item->DropdownName : std::string();
}

// The text without its <size=...> and </size> tags, which the labels do not
// draw.
std::string WithoutSizeTags(std::string text) {
  // After an erase the search goes on from the same position, because the rest of the text has
  // moved up to it. In "<size=20>New</size>" this loop removes nine characters at 0 and leaves
  // "New</size>" for the next one.
  for (size_t at = text.find("<size"); at != std::string::npos; at = text.find("<size", at)) {
    const size_t end = text.find('>', at);
    // An opening tag that is never closed stays in the text; without this stop the erase would
    // have no end to work with.
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  // Seven is the length of "</size>".
  for (size_t at = text.find("</size>"); at != std::string::npos; at = text.find("</size>", at)) text.erase(at, 7);
  return text;
}

// Shows images/ConnectionWizard/<name>.png on the element's Image; the
// element stays hidden when there is no such picture.
void ShowPicture(Element* element, const std::string& name) {
  ui::Image* image = element ? element->GetComponent<ui::Image>() : nullptr;
  if (!image) return;
  std::string error;
  ui::TexturePtr texture =
      name.empty() ? nullptr : ui::TemplateLibrary::Default().LoadTexture(kPictureFolder + name + ".png", error);
  // An empty name asks for no picture, so only a named one that fails to load is logged.
  if (!texture && !name.empty()) log::Warning("Wizard picture " + name + " is missing: " + error);
  image->SetTexture(texture);
  element->SetActive(texture != nullptr);
}

// The page's screen binds `action` to the button so that the subscription
// ends with the screen.
void Bind(Component* owner, Element* buttonElement, std::function<void()> action) {
  ui::Button* button = buttonElement ? buttonElement->GetComponent<ui::Button>() : nullptr;
  // Without an owner nothing is bound, since the subscription would have nothing to end with.
  if (!button || !owner) return;
  button->OnClick.Subscribe(owner, std::move(action));
}

}  // namespace

WizardScreenBuilder::WizardScreenBuilder() { g_current = this; }
WizardScreenBuilder::~WizardScreenBuilder() {
  // Only the registered builder clears the pointer: destroying an older one after a newer was made
  // leaves the newer in place.
  if (g_current == this) g_current = nullptr;
}
WizardScreenBuilder* WizardScreenBuilder::Current() { return g_current; }

// The list is filled once and never resized afterwards, so the pointers FindPlatform gives into it
// stay valid. Its order is the order of the entries on the platform page.
const std::vector<PlatformItem>& WizardScreenBuilder::PlatformList() {
  static std::vector<PlatformItem> list;
  static bool pcNamed = false;
  if (list.empty()) {
    list = {
        {ConsoleType::PS4, "CW_icon_Ps4", "PS4\u2122"},
        {ConsoleType::PS5, "CW_icon_Ps5", "PS5\u2122"},
        {ConsoleType::X1, "CW_icon_XboxOne", "Xbox\u00a0One"},
        {ConsoleType::XScarlett, "CW_icon_XboxX", "Xbox\u00a0Series\u00a0X"},
        {ConsoleType::WIIU, "CW_icon_WiiU", "Wii\u00a0U"},
        {ConsoleType::NX, "CW_icon_Switch", "Nintendo\u00a0Switch\u2122"},
        {ConsoleType::PC, "CW_icon_PC", "PC"},
        {ConsoleType::GGP, "CW_icon_Stadia", "Stadia"},
    };
  }
  // The PC's name is the one localized entry; it waits for the string table.
  if (!pcNamed && LocalizationManager::Instance) {
    // Index 6 is the PC entry; a platform inserted before it would need this index moved. Until a
    // localization manager exists the name stays the plain "PC" from the list above.
    list[6].DropdownName = Localized(13924);
    pcNamed = true;
  }
  return list;
}

const std::map<int32_t, GameItem>& WizardScreenBuilder::GameList() {
  // Built on the first call and constant from then on, with one item for each version from 2016 to
  // 2022.
  static const std::map<int32_t, GameItem> games = [] {
    std::map<int32_t, GameItem> m;
    for (int32_t v = 2016; v <= 2022; ++v) m[v] = {std::to_string(v), "Kinexa " + std::to_string(v)};
    return m;
  }();
  return games;
}

const std::map<int32_t, std::string>& WizardScreenBuilder::ScreensTexturesList() {
  static const std::map<int32_t, std::string> pictures = [] {
    std::map<int32_t, std::string> m;
    // Only the bare picture name: for 2019 it is "CW_PressADeviceScreenKX2019", to which
    // ShowPicture adds the folder and ".png".
    for (int32_t v = 2016; v <= 2022; ++v) m[v] = "CW_PressADeviceScreenKX" + std::to_string(v);
    return m;
  }();
  return pictures;
}

std::vector<PlatformItem> WizardScreenBuilder::GetPlatformList(int32_t version) {
  // Version 0, which the platform page passes when there is no manager, is looked up as 2019.
  const std::vector<ConsoleType> available = TitleDatabase::GetPlatformAvailableFromVersion(version == 0 ? 2019 : version);
  std::vector<PlatformItem> result;
  // Walking the full list on the outside keeps its order whatever order the database answers in,
  // and the break adds a platform once even if its type is listed twice.
  for (const PlatformItem& item : PlatformList()) {
    for (ConsoleType type : available) {
      if (type == item.Type) {
        result.push_back(item);
        break;
      }
    }
  }
  return result;
}

// Null for a type without an entry, so callers check before they use the name or the picture.
const PlatformItem* WizardScreenBuilder::FindPlatform(ConsoleType type) {
  for (const PlatformItem& item : PlatformList()) {
    if (item.Type == type) return &item;
  }
  return nullptr;
}

std::string WizardScreenBuilder::NewAppStoreLink() {
  return std::string("https://") + build::KX_STORE_LINK_HOST + "/?ap=kxmca";
}

UiPopup* WizardScreenBuilder::BuildWizardScreen(const std::string& name, const std::string& titleText,
                                                const std::string& explanationText, Element** entries) {
  UiPopup* popup = ui::TemplateLibrary::Default().Instantiate<UiPopup>(kPageTemplate, nullptr);
  if (!popup) return nullptr;
  popup->Name = name;
  Element* root = popup->element();
  // Named as the screen, so that a page's parts read as "ErrorPopup/.../Body".
  root->SetName(name);
  // Can be null if the template has no such path. The helpers below accept a null column, so the
  // page then comes up without entries instead of failing.
  Element* column = root->FindPath("Scroll/Viewport/Entries");
  root->AddComponent<HelpWizard>();
  SetText(column, "Title", titleText);
  SetText(column, "Body", explanationText);
  // Without a title or an explanation the rest moves up.
  for (const char* part : {"Title", "Underline"}) {
    // The underline belongs to the title and is hidden along with it.
    if (Element* e = column ? column->Find(part) : nullptr) e->SetActive(!titleText.empty());
  }
  if (Element* body = column ? column->Find("Body") : nullptr) body->SetActive(!explanationText.empty());
  // Written only on success, which is why callers start with a null pointer and return before
  // using it when there is no popup.
  if (entries) *entries = column;
  // The default close action. The Wi-Fi, error and profile popups clear it again, so closing those
  // neither ends a wizard session nor resets the wizard's values.
  popup->SetCallbackClosePopup([] {
    Statistics::CloseWizardSession("CloseButton", false);
    if (Manager()) Manager()->ResetWizardValues();
  });
  return popup;
}

Element* WizardScreenBuilder::AddEntry(Element* entries, const std::string& label, const std::string& detail,
                                       std::function<void()> action, const char* name) {
  if (!entries) return nullptr;
  Element* entry = ui::TemplateLibrary::Default().Instantiate(kEntryTemplate, entries);
  if (!entry) return nullptr;
  // The name is the element's own, for finding it in the tree; without one the template's name
  // stays.
  if (name) entry->SetName(name);
  SetText(entry, "Label", label);
  SetText(entry, "Detail", detail);
  if (Element* detailElement = entry->Find("Detail")) detailElement->SetActive(!detail.empty());
  // Without a second line the label takes the entry's whole height.
  if (Element* labelElement = detail.empty() ? entry->Find("Label") : nullptr) {
    // Lowers the label's bottom edge to the entry's and keeps its left edge.
    if (ui::RectTransform* rect = ui::RectOf(labelElement)) rect->SetOffsetMin({rect->offsetMin().x, 0});
  }
  // The entry's own button owns the subscription, so the action lasts as long as the entry.
  if (action) Bind(entry->GetComponent<ui::Button>(), entry, std::move(action));
  return entry;
}

void WizardScreenBuilder::AddPicture(Element* entries, const std::string& pictureName) {
  if (!entries) return;
  // The picture element is made in any case; ShowPicture hides it when the file is missing, so it
  // does not show as an empty frame.
  ShowPicture(ui::TemplateLibrary::Default().Instantiate(kPictureTemplate, entries), pictureName);
}

// Adds a localized note to the column; the pages call it last, after their entries.
void WizardScreenBuilder::AddOtherContent(Element* entries, int32_t locId) {
  if (!entries) return;
  Element* note = ui::TemplateLibrary::Default().Instantiate(kNoteTemplate, entries);
  if (note) SetText(note, "", Localized(locId));
}

UiScreen* WizardScreenBuilder::BuildSelectYourPlatformScreen() {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("PlatformScreen", Localized(12961), "", &entries);
  if (!popup) return nullptr;
  // Undisplaying the page takes back the choice it asks for, here the console type.
  popup->SetCallbackUndisplayStackablePopup([] {
    if (Manager()) Manager()->ResetConsoleType();
  });
  const int32_t version = Manager() ? Manager()->GameVersion() : 0;
  for (const PlatformItem& item : GetPlatformList(version)) {
    // The list is a temporary that ends with the loop, so the action captures the type by value
    // and not the item.
    const ConsoleType type = item.Type;
    Element* entry = AddEntry(entries, item.DropdownName, "", [type] {
      if (Manager()) Manager()->OnPlatformSelected(type);
    }, item.ButtonTexture.c_str());
    // The picture's name also serves as the entry's name above, as with "CW_icon_Ps5".
    if (entry) ShowPicture(entry->Find("Image"), item.ButtonTexture);
  }
  AddOtherContent(entries, 15565);
  return popup;
}

UiScreen* WizardScreenBuilder::BuildSelectYourGameVersionScreen() {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("GameVersionScreen", Localized(12962), "", &entries);
  if (!popup) return nullptr;
  popup->SetCallbackUndisplayStackablePopup([] {
    if (Manager()) Manager()->ResetGameVersion();
  });
  // The link's text has two lines, the second one smaller: the entry's
  // label and its second line, in a taller entry whose smaller face long
  // languages wrap to three lines.
  const std::string newApp = Localized(20003429);
  const size_t lineBreak = newApp.find('\n');
  // A text "A\n<size=20>B</size>" gives the label "A" and the detail "B". Without a line break
  // substr takes the whole text as the label and the detail stays empty.
  Element* link = AddEntry(entries, newApp.substr(0, lineBreak),
                           lineBreak == std::string::npos ? std::string() : WithoutSizeTags(newApp.substr(lineBreak + 1)),
                           [] { platform::OpenExternalAddress(NewAppStoreLink()); }, "NewApp");
  if (auto* layout = link ? link->GetComponent<ui::LayoutElement>() : nullptr) layout->SetMinHeight(160);
  if (Element* label = link ? link->Find("Label") : nullptr) {
    if (auto* text = label->GetComponent<ui::Text>()) text->SetFontSize(28);
  }
  for (int32_t version : TitleDatabase::GetAllPlatformAvailableVersions()) {
    auto game = GameList().find(version);
    // A version the game list lacks is labelled with its number alone: 2023 would read "2023".
    const std::string label = game != GameList().end() ? game->second.ButtonVersionName : std::to_string(version);
    AddEntry(entries, label, "", [version] {
      if (Manager()) Manager()->OnGameSelected(version);
      UiSounds::Play(Sounds::Shortcut);
    }, ("Version" + std::to_string(version)).c_str());
  }
  AddOtherContent(entries, 15566);
  return popup;
}

UiScreen* WizardScreenBuilder::BuildSelectYourConsoleScreen(const std::vector<ConsoleServer>& consoles) {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("consoleScreen", Localized(12961), "", &entries);
  if (!popup) return nullptr;
  for (const ConsoleServer& console : consoles) {
    // A console without a title id is treated as one with an empty id; version 0 then stands for
    // an unknown game and shows as a dash.
    const int32_t version = TitleDatabase::ExtractGameVersion(console.TitleId.value_or(""));
    const std::string game = version != 0 ? "Kinexa " + std::to_string(version) : std::string("\u2014");
    const std::string platform = PlatformName(console.Platform);
    // Version 2020 on a PS5 reads as the game, a middle dot and the platform's name; an unlisted
    // platform leaves the game alone, without the dot.
    const std::string detail = platform.empty() ? game : game + " \u00b7 " + platform;
    // The action holds its own copy of the console, so it still works after the caller's list is
    // gone.
    Element* entry = AddEntry(entries, console.DisplayName.value_or(""), detail, [console] {
      if (Manager()) Manager()->OnConsoleSelected(console);
    });
    const PlatformItem* item = FindPlatform(console.Platform);
    // For an unlisted platform the entry's image is left as the template has it.
    if (entry && item) ShowPicture(entry->Find("Image"), item->ButtonTexture);
  }
  AddOtherContent(entries, 12972);
  return popup;
}

UiScreen* WizardScreenBuilder::BuildPressAScreen(int32_t gameVersion, ConsoleType consoleType) {
  const auto& buttons = ConsoleServer::ValidateButton();
  auto button = buttons.find(consoleType);
  // A console type without a known button fills the placeholder with empty text.
  const CustomValues values = {{"VALIDATE", button != buttons.end() ? button->second : std::string()}};
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("PressAScreen", Localized(12963),
                                     Localized(12983, &values) + "\n" + Localized(12964, &values), &entries);
  if (!popup) return nullptr;
  // Undisplaying the page calls ResetPressAShow, so the manager does not go on counting it as
  // shown.
  popup->SetCallbackUndisplayStackablePopup([] {
    if (Manager()) Manager()->ResetPressAShow();
  });
  auto picture = ScreensTexturesList().find(gameVersion);
  // Versions outside 2016 to 2022 have no picture, and the page goes straight from the text to the
  // button.
  if (picture != ScreensTexturesList().end()) AddPicture(entries, picture->second);
  AddEntry(entries, Localized(13097), "", [] {
    if (Manager()) Manager()->OnPressAValidated();
  }, "btnOk");
  return popup;
}

UiScreen* WizardScreenBuilder::BuildSameNetworkScreen(ConsoleType consoleType) {
  // Fills the platform placeholder in the title; it is empty for an unlisted type.
  const CustomValues values = {{"PLATFORM", PlatformName(consoleType)}};
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("SameNetWorkScreen", Localized(12966, &values), "", &entries);
  if (!popup) return nullptr;
  popup->SetCallbackUndisplayStackablePopup([] {
    if (Manager()) Manager()->ResetSameNetworkShown();
  });
  AddEntry(entries, Localized(30007), "", [] {
    if (Manager()) Manager()->OnSameNetworkOkValidated();
  }, "buttonYes");
  // The second answer has its own path in the manager, apart from the confirmed one above.
  AddEntry(entries, Localized(30011), "", [] {
    if (Manager()) Manager()->OnSameNetworkDontKnowClicked();
  }, "buttonDontKnow");
  return popup;
}

UiScreen* WizardScreenBuilder::BuildNetworkAboutScreen(ConsoleType consoleType) {
  const CustomValues values = {{"PLATFORM", PlatformName(consoleType)}};
  Element* entries = nullptr;
  UiPopup* popup =
      BuildWizardScreen("NetworkAboutScreen", Localized(13098, &values), Localized(13099, &values), &entries);
  if (!popup) return nullptr;
  // This page sets no undisplay callback of its own; only the close action from BuildWizardScreen
  // applies.
  AddEntry(entries, Localized(13097), "", [] {
    if (Manager()) Manager()->OnNetworkAboutOkValidated();
  }, "buttonOk");
  AddEntry(entries, Localized(30021), "", [] {
    if (Manager()) Manager()->LaunchWifiSettings();
  }, "buttonWifiParameters");
  return popup;
}

UiScreen* WizardScreenBuilder::BuildNintendoOnlineScreen(ConsoleType consoleType) {
  const CustomValues values = {{"PLATFORM", PlatformName(consoleType)}};
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("NintendoOnlineScreen", Localized(13118), Localized(13117, &values), &entries);
  if (!popup) return nullptr;
  // The picture name is built from the platform's icon: NX gives "CW_icon_SwitchOnline". An
  // unlisted type adds no picture at all.
  if (const PlatformItem* item = FindPlatform(consoleType)) AddPicture(entries, item->ButtonTexture + "Online");
  AddEntry(entries, Localized(13097), "", [] {
    if (Manager()) Manager()->ShowSameNetworkScreen();
  }, "buttonOK");
  return popup;
}

UiScreen* WizardScreenBuilder::BuildFailScreen() {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("failScreen", Localized(12963), Localized(30029), &entries);
  if (!popup) return nullptr;
  AddEntry(entries, Localized(30003), "", [] {
    if (Manager()) Manager()->OnFailScreenRetry();
  }, "buttonRetry");
  // Despite its name this entry opens the network self-test page.
  AddEntry(entries, Localized(93500), "", [] {
    if (Manager()) Manager()->ShowNetworkSelfTestScreen();
  }, "buttonManually");
  return popup;
}

// Empty verdicts run the real test. Otherwise the numbers are Verdict values in check order: {1,
// 2} shows a pass, a fail and Running in the remaining rows, and no test is run.
UiScreen* WizardScreenBuilder::BuildNetworkSelfTestScreen(const std::vector<int32_t>& verdicts) {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("NetworkSelfTestScreen", Localized(93500), Localized(93501), &entries);
  if (!popup) return nullptr;
  auto* view = popup->element()->AddComponent<NetworkSelfTestView>();
  // Setup has to come before ShowVerdicts, which only fills rows that already exist. Without a
  // manager the sources are empty.
  view->Setup(Manager() ? Manager()->SelfTestSources() : NetworkSelfTest::Sources{}, entries);
  if (!verdicts.empty()) {
    std::vector<NetworkSelfTest::Verdict> shown;
    for (int32_t verdict : verdicts) shown.push_back(static_cast<NetworkSelfTest::Verdict>(verdict));
    view->ShowVerdicts(shown);
  }
  // The raw pointer holds because the view sits on the page's root and the button below it, so
  // both go with the page. Adding the entry after Setup puts it after the check rows.
  AddEntry(entries, Localized(93520), "", [view] { view->Restart(); }, "buttonCheckAgain");
  return popup;
}

UiScreen* WizardScreenBuilder::BuildWizardErrorScreen(const std::string& message) {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("ErrorScreen", Localized(30028), message, &entries);
  if (!popup) return nullptr;
  AddEntry(entries, Localized(13097), "", [] {
    // Does what the close button does, but closes the popup layer itself first and records
    // "ErrorScreen" as the reason in place of "CloseButton".
    CloseAppPopupLayer();
    Statistics::CloseWizardSession("ErrorScreen", false);
    if (Manager()) Manager()->ResetWizardValues();
  }, "buttonOk");
  return popup;
}

UiScreen* WizardScreenBuilder::BuildWifiPopup() {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("WifiPopup", Localized(13100), Localized(30019), &entries);
  if (!popup) return nullptr;
  // Clears the wizard's close action, so dismissing this popup leaves a running session and its
  // values alone.
  popup->SetCallbackClosePopup(nullptr);
  AddEntry(entries, Localized(30021), "", [] {
    // The popup layer is closed before the settings are opened, unlike the entry on the network
    // page, which leaves its page up.
    CloseAppPopupLayer();
    if (Manager()) Manager()->LaunchWifiSettings();
  }, "okButton");
  return popup;
}

UiScreen* WizardScreenBuilder::BuildErrorPopup(const std::string& message, std::function<void(bool)> confirmation) {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("ErrorPopup", "", message, &entries);
  if (!popup) return nullptr;
  popup->SetCallbackClosePopup(nullptr);
  // Without a callback the popup is a plain message with no buttons. With one, the answer is only
  // passed on; closing the popup is up to the callback.
  if (confirmation) {
    AddEntry(entries, Localized(30007), "", [confirmation] { confirmation(true); }, "yesButton");
    AddEntry(entries, Localized(30008), "", [confirmation] { confirmation(false); }, "noButton");
  }
  return popup;
}

UiScreen* WizardScreenBuilder::BuildProfileScreen(const std::string& message, bool /*showConfirmButton*/) {
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("ProfileScreen", "", message, &entries);
  if (!popup) return nullptr;
  popup->SetCallbackClosePopup(nullptr);
  // An empty message plays the ordinary notification sound, any other the warning. It plays while
  // the page is built, not when it is displayed.
  UiSounds::Play(message.empty() ? Sounds::Notif : Sounds::NotifWarning);
  AddEntry(entries, Localized(13097), "", [] { CloseAppPopupLayer(); }, "okButton");
  return popup;
}

UiScreen* WizardScreenBuilder::BuildPairingContent() {
  UiPopup* popup = ui::TemplateLibrary::Default().Instantiate<UiPopup>(kKeypadTemplate, nullptr);
  if (!popup) return nullptr;
  popup->Name = "PairingContent";
  Element* root = popup->element();
  root->SetName(popup->Name);
  SetText(root, "Title", Localized(30014));
  // The references and key items set up below have to be in place before this component's Start
  // runs, because Start reads them once to connect the keys, the backspace and OK.
  auto* content = root->AddComponent<PairingContent>();
  if (Element* room = root->Find("RoomText")) content->roomText = room->GetComponent<ui::Text>();
  Element* keys = root->Find("NumbersCont");
  content->numbersCont = keys;
  if (keys) {
    if (Element* back = keys->Find("RoomNumberBackSpace")) content->roomNumberBackSpace = back->GetComponent<ui::Button>();
    if (Element* ok = keys->Find("OkButton")) {
      content->okButton = ok->GetComponent<ui::Button>();
      SetText(ok, "Label", Localized(13097));
    }
    for (int32_t digit = 0; digit <= 9; ++digit) {
      Element* key = keys->Find("Key" + std::to_string(digit));
      // A key the template lacks is skipped, and the others still work.
      if (!key) continue;
      auto* item = key->AddComponent<PairingInputItem>();
      if (Element* label = key->Find("Label")) item->numberTxt = label->GetComponent<ui::Text>();
      // The key's item is both the owner and the captured pointer, so the subscription ends with
      // the object it calls.
      Bind(item, key, [item] { item->Pressed(); });
    }
  }
  // Repeats the close action of BuildWizardScreen, which this page does not go through.
  popup->SetCallbackClosePopup([] {
    Statistics::CloseWizardSession("CloseButton", false);
    if (Manager()) Manager()->ResetWizardValues();
  });
  // Undisplaying the keypad drops the code and the console type and clears the shown flag
  // together, so that none of the three outlasts the page; the statistics session stays open.
  popup->SetCallbackUndisplayStackablePopup([] {
    if (!Manager()) return;
    Manager()->ResetPairingCode();
    Manager()->ResetConsoleType();
    Manager()->pairingScreenShowed = false;
  });
  return popup;
}

UiScreen* WizardScreenBuilder::BuildErrorPairing(int32_t gameVersion) {
  const std::string code = Manager() ? Manager()->PairingCode().value_or("") : std::string();
  // Colour tags around the code set it apart within the sentence; a missing code leaves them
  // empty.
  const CustomValues values = {{"CODE", kCodeColorOpen + ChangePairingCodeToHyphen(code) + kColorClose}};
  // Zero means no text for this edition: 2021 selects 20002742, while 2019 stays at 0 and gets the
  // same explanation as the fail page.
  int32_t textId = 0;
  if (gameVersion == 2020) textId = 20002018;
  if (gameVersion == 2021) textId = 20002742;
  if (gameVersion == 2022) textId = 20003307;
  // Other editions keep a general advice: the code could not be used.
  const std::string explanation = textId ? Localized(textId, &values) : Localized(30029);
  Element* entries = nullptr;
  UiPopup* popup = BuildWizardScreen("ErrorPairingScreen", Localized(20002025), explanation, &entries);
  if (!popup) return nullptr;
  // Retry goes back to the code page; the entry after it leaves the code for the assistant.
  AddEntry(entries, Localized(30003), "", [] {
    if (Manager()) Manager()->ShowPairingCodeScreen();
  }, "retry");
  AddEntry(entries, Localized(30013), "", [] {
    if (Manager()) Manager()->OnShowAssistant();
  }, "assistantConnection");
  return popup;
}

}  // namespace kx
