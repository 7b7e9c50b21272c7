/*
 * Builds the console-driven screens from the game's JSON setup. BuildGenericScreen picks a builder
 * by the setup's class and, for the main class, by game version. A screen starts as a template
 * instance; its components are filled from members of the setup, then header, navigation and
 * shortcuts are attached. Later steps find earlier ones by element name ("HeaderInGame",
 * "ActionContainer"), so those names and the order of the calls belong together. A screen template
 * that cannot be made gives null, while a missing gesture surface, dance view or text field popup
 * is logged and the screen returned without that part filled.
 */
#include "connection/pairing_code_format.h"
#include "console_screens/console_screen_builder.h"

#include <cmath>
#include <vector>

#include "app/core/pref_keys.h"
#include "console_screens/buttons/simple_button.h"
#include "console_screens/console_screen_components.h"
#include "console_screens/header/header_in_game.h"
#include "console_screens/header/pause_slider.h"
#include "console_screens/keyboard/text_field_popup.h"
#include "console_screens/screen_anchors.h"
#include "console_screens/swipe/shortcut_groups.h"
#include "console_screens/swipe/swipe_infos.h"
#include "localization/string_processor.h"
#include "network/protocol/json_parse_helper.h"
#include "network/protocol/json_read.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx {

using LightJSON::JSONList;
using LightJSON::JSONPtr;

namespace {

// Template names of the console screens (assets/layouts/console_*.json).
constexpr char kSwipePanel[] = "console_swipe_panel";
constexpr char kHeader[] = "console_header";
constexpr char kActionContainer[] = "console_action_container";
constexpr char kDancerCard[] = "console_dancer_card";
constexpr char kDanceBanner2019[] = "console_dance_banner_2019";
constexpr char kDanceViewScreen[] = "console_dance_view_screen";
constexpr char kPauseSlider[] = "console_pause_slider";
constexpr char kCoachImage[] = "console_coach_image";
constexpr char kContainerScreen[] = "console_container_screen";
constexpr char kWaitingPanel[] = "console_waiting_panel";
constexpr char kKeyboardPopup[] = "console_keyboard_popup";
constexpr char kNavigationItem[] = "console_navigation_item";
constexpr char kShortcutList[] = "console_shortcut_list";

// The boundary is inclusive: 2018 takes the older layout and 2019 the newer one, both in
// IsNewerGame and in the waiting screen's test of the stored choice.
constexpr int32_t kLastOlderGameVersion = 2018;

// Make reaches the library only through here, so the console components are registered before a
// template that uses them is instantiated.
ui::TemplateLibrary& Library() {
  ui::TemplateLibrary& library = ui::TemplateLibrary::Default();
  RegisterConsoleScreenComponentsOnce(library.registry());
  return library;
}

Element* Make(const char* name, Element* parent) {
  Element* made = Library().Instantiate(name, parent);
  if (!made) log::Error(std::string("UiBuilder : cannot make '") + name + "'");
  return made;
}

// The UiScreen must sit on the template's root. A root without one is destroyed here, because the
// caller receives only null and could not release it.
UiScreen* MakeScreen(const char* name) {
  Element* made = Make(name, nullptr);
  if (!made) return nullptr;
  if (auto* screen = made->GetComponent<UiScreen>()) return screen;
  log::Error(std::string("UiBuilder : '") + name + "' has no screen on its root");
  Element::Destroy(made);
  return nullptr;
}

// "present": a member that holds a value (a null from the game is absent).
JSONPtr Present(const JSONPtr& setup, std::string_view key) {
  JSONPtr member = protocol::Member(setup, key);
  return member && !member->IsNull() ? member : nullptr;
}

// A missing member and one that is not an array both give an empty list, so callers can loop or
// test empty() without looking at the type.
JSONList ArrayOf(const JSONPtr& setup, std::string_view key) {
  JSONPtr member = protocol::Member(setup, key);
  return member && member->IsArray() ? member->Elements() : JSONList{};
}

// Clears the opposite trigger before setting its own, so that only one of the two looks is left
// requested. The animator is optional; the interactable flag is set either way.
void DisabledLook(ui::Button* button) {
  if (auto* animator = button->GetComponent<ui::Animator>()) {
    animator->ResetTrigger("Normal");
    animator->SetTrigger("Disabled");
  }
  button->SetInteractable(false);
}

// AddKX2019NavBar calls this on a button that DisabledLook handled moments before in the same
// build, so the Disabled trigger set there has to be cleared first.
void NormalLook(ui::Button* button) {
  if (auto* animator = button->GetComponent<ui::Animator>()) {
    animator->ResetTrigger("Disabled");
    animator->SetTrigger("Normal");
  }
  button->SetInteractable(true);
}

// The title, command and flags of one navigation entry on a command button.
void FillNavigationEntry(SimpleButton* button, const JSONPtr& entry, bool isBack) {
  button->SetTitle(StringProcessor::removeMarkers(protocol::ReadText(entry, "title")));
  button->Command = JSONParseHelper::GetActionCommand(entry);
  button->IsBack = isBack;
  // Back entries are marked as shortcuts too, so SimpleButton::Update brings the button's
  // interactable state to ShortcutModel::enabled, whatever the look helpers set.
  button->IsShortcut = true;
}

// Without a manager the surface gets no callbacks at all. With one, each entry of CallbackDir is
// linked on its own, while tap and long press are handed over together.
void RouteInputs(SwipeInfos* surface) {
  UiManager* manager = UiManager::Instance;
  if (!manager) return;
  for (const auto& [direction, action] : manager->CallbackDir()) surface->LinkDirectionCallback(direction, action);
  surface->LinkTapCallback(manager->CallbackTap(), manager->CallbackLongPress());
}

}  // namespace

// --- entry point ------------------------------------------------------------

int32_t ConsoleScreenBuilder::GameVersion() const {
  ConsoleNetworkManager* session = ConsoleNetworkManager::Instance;
  const int32_t connected = session ? session->GameVersion() : 0;
  // Zero means no version: without a session, or with one that reports 0, the preview value
  // answers. A session at 2017 with a preview of 2020 gives 2017, hence the older layout.
  return connected != 0 ? connected : previewGameVersion_;
}

bool ConsoleScreenBuilder::IsNewerGame() const { return GameVersion() > kLastOlderGameVersion; }

// The two simple classes are settled before the version test, so both layouts share the waiting
// screen. An unknown class is logged and gives null, which callers must expect. `isPopup` matters
// only for the newer swipe panel, where it selects the capture rule.
UiScreen* ConsoleScreenBuilder::BuildGenericScreen(const JSONPtr& setup, bool isPopup) {
  const std::string setupClass = protocol::ReadText(setup, "__class");
  if (setupClass == "KX_SimplePhoneUiData") return BuildWaitingScreen(setup, false);
  if (setupClass == "KX_DisabledScreenPhoneUiData") return BuildWaitingScreen(setup, true);
  if (setupClass != "KX_PhoneUiData") {
    log::Info("UiBuilder : no screen for the setup class '" + setupClass + "'");
    return nullptr;
  }
  if (!IsNewerGame()) return BuildOlderGameScreen(setup);

  const JSONPtr gameplay = Present(setup, "gameplaySetup");
  // A gameplay setup that is present and not null decides twice: it selects the dance view here
  // and hides the header's settings button below.
  UiScreen* screen = gameplay ? BuildInGameScreenBase(gameplay) : BuildSwipePanel(setup, isPopup);
  if (!screen) return nullptr;
  if (protocol::ReadBool(setup, "showDancerCardOnScreen")) AddDancerCard(screen->element(), true);
  // Must come before AddKX2019NavBar, which looks the header up by name. That call then moves the
  // header to the front of the siblings, ahead of a dancer card placed first just above.
  AddInGameHeader(screen->element(), gameplay != nullptr, false);
  AddKX2019NavBar(screen, setup);
  return screen;
}

UiScreen* ConsoleScreenBuilder::BuildSwipePanel(const JSONPtr& setup, bool isPopup) {
  UiScreen* screen = MakeScreen(kSwipePanel);
  if (!screen) return nullptr;
  Element* container = screen->element()->FindDeep("SwipeContainer");
  SwipeInfos* surface = container ? container->GetComponent<SwipeInfos>() : nullptr;
  if (!surface) {
    log::Error("UiBuilder : the swipe panel has no gesture surface");
    return screen;
  }
  if (const JSONPtr ftue = Present(setup, "ftueSetup")) {
    surface->SetInfoText(protocol::ReadText(ftue, "infoText"));
    surface->SetCurrentStep(protocol::ReadInt(ftue, "currentStep"));
  } else {
    // Without a tutorial setup the text is blanked explicitly, while the current step is left
    // untouched.
    surface->SetInfoText("");
  }
  RouteInputs(surface);
  surface->InitializeSwipe(isPopup ? &CaptureGestureHandlerPopup : &CaptureGestureHandlerNotPopup);
  return screen;
}

// The first member present wins, in the order gameplay, lobby, carousel: a setup holding both
// gameplaySetup and lobbySetup builds only the gameplay screen. With none of them a plain
// container is used. Navigation bar and recap are then added to whichever screen came out.
UiScreen* ConsoleScreenBuilder::BuildOlderGameScreen(const JSONPtr& setup) {
  UiScreen* screen = nullptr;
  if (const JSONPtr gameplay = Present(setup, "gameplaySetup")) {
    screen = BuildInGameScreenBase(gameplay);
  } else if (const JSONPtr lobby = Present(setup, "lobbySetup")) {
    screen = BuildLobbyScreen(lobby);
  } else if (Present(setup, "mainCarousel")) {
    screen = BuildMainCarouselScreen(setup);
  } else {
    screen = MakeScreen(kContainerScreen);
  }
  if (!screen) return nullptr;
  AddNavigationBar(screen, setup);
  AddRecapSetup(screen, setup);
  return screen;
}

// --- in-game and waiting screens -------------------------------------------

UiScreen* ConsoleScreenBuilder::BuildInGameScreenBase(const JSONPtr& gameplaySetup) {
  UiScreen* screen = MakeScreen(kDanceViewScreen);
  if (!screen) return nullptr;
  DanceView* view = screen->element()->GetComponentInChildren<DanceView>(true);
  if (!view) {
    log::Error("UiBuilder : the dance view screen has no dance view");
    return screen;
  }
  if (const JSONPtr pause = Present(gameplaySetup, "pauseSlider"); pause && view->SliderPauseContainer) {
    if (Element* made = Make(kPauseSlider, view->SliderPauseContainer.Get())) {
      if (auto* slider = made->GetComponentInChildren<PauseSlider>(true)) {
        // Only the first action feeds the slider, giving both its text and its command. An empty
        // or missing list leaves the slider as the template made it.
        const JSONList actions = ArrayOf(pause, "actions");
        if (!actions.empty()) {
          if (slider->slideToPauseTxt) slider->slideToPauseTxt->SetText(protocol::ReadText(actions.front(), "title"));
          slider->command = JSONParseHelper::GetActionCommand(actions.front());
        }
      }
    }
  }
  if (view->DanceBanner2019Container) Make(kDanceBanner2019, view->DanceBanner2019Container.Get());
  if (view->SelectedCoachContainer) {
    if (Element* coach = Make(kCoachImage, view->SelectedCoachContainer.Get())) {
      if (auto* loader = coach->GetComponentInChildren<ResourceLoading::ImageLoader>(true)) {
        loader->SetImageUrl(protocol::ReadText(gameplaySetup, "coachImage"));
      }
    }
  }
  return screen;
}

UiScreen* ConsoleScreenBuilder::BuildWaitingScreen(const JSONPtr& setup, bool blockTouches) {
  UiScreen* screen = MakeScreen(kContainerScreen);
  if (!screen) return nullptr;
  if (Element* background = screen->element()->Find("Background")) {
    // This flag is the only difference between the two waiting classes: with `blockTouches` the
    // background becomes a raycast target.
    if (auto* graphic = background->GetComponent<ui::Graphic>()) graphic->raycastTarget = blockTouches;
  }
  const int32_t chosen = platform::PlayerPrefs::Instance().GetInt(PrefKeys::ChooseYourConsole);
  // Tests the stored choice rather than GameVersion(): 0 or 2019 and above gets the header, 2018
  // gets none.
  if (chosen == 0 || chosen > kLastOlderGameVersion) {
    if (HeaderInGame* header = AddInGameHeader(screen->element(), false, false); header && header->backButton) {
      // No navigation entry is read on this path, so the back button receives no command from the
      // setup and is shown disabled.
      DisabledLook(header->backButton.Get());
    }
  }
  if (Element* panel = Make(kWaitingPanel, screen->element())) {
    if (auto* waiting = panel->GetComponent<WaitingScreenController>(); waiting && waiting->WaitingMessageText) {
      waiting->WaitingMessageText->SetText(protocol::ReadText(setup, "displayText"));
    }
  }
  return screen;
}

// With `first` the card goes to the front of its siblings; otherwise it stays where instantiating
// put it.
void ConsoleScreenBuilder::AddDancerCard(Element* parent, bool first) {
  if (Element* card = Make(kDancerCard, parent); card && first) card->SetAsFirstSibling();
}

// --- header ------------------------------------------------------------------

HeaderInGame* ConsoleScreenBuilder::AddInGameHeader(Element* parent, bool gameplaySetup, bool searchFieldView) {
  Element* made = Make(kHeader, parent);
  HeaderInGame* header = made ? made->GetComponent<HeaderInGame>() : nullptr;
  if (!header) return nullptr;
  // AddKX2019NavBar finds the header by this name; change both together.
  made->SetName("HeaderInGame");
  header->DisplayPairingCode(UiManager::Instance ? ChangePairingCodeToHyphen(UiManager::Instance->pairingCode) : "");
  ui::Button* settings = header->openSettings.Get();
  // Returns before the search and settings wiring, so `searchFieldView` has no effect on a
  // gameplay header.
  if (gameplaySetup) {
    if (settings) settings->element()->SetActive(false);
    return header;
  }
  if (searchFieldView) header->CancelSearchBackButton();
  if (settings) {
    settings->element()->SetActive(true);
    // The handler looks the manager up at click time instead of capturing it, so a manager that is
    // absent by then makes the click do nothing.
    settings->OnClick.Subscribe(header, [] {
      if (UiManager::Instance) UiManager::Instance->ShowSettings(true);
    });
  }
  return header;
}

// --- navigation and shortcuts ------------------------------------------------

void ConsoleScreenBuilder::AddKX2019NavBar(UiScreen* screen, const JSONPtr& setup) {
  if (!screen) return;
  Element* root = screen->element();
  ui::Button* back = nullptr;
  if (Element* headerElement = root->Find("HeaderInGame")) {
    if (auto* header = headerElement->GetComponent<HeaderInGame>()) back = header->backButton.Get();
    // Disabled is the starting state: an empty navigationBar leaves it so, and the first entry,
    // the back entry, restores the normal look and registers the button with the screen.
    if (back) DisabledLook(back);
    headerElement->SetAsFirstSibling();
  }
  const JSONList bar = ArrayOf(setup, "navigationBar");
  if (back) {
    if (auto* command = back->GetComponent<SimpleButton>()) {
      for (size_t k = 0; k < bar.size(); ++k) {
        FillNavigationEntry(command, bar[k], k == 0);
        if (k == 0) {
          NormalLook(back);
          screen->RegisterBackButton(back);
        }
      }
    }
  }
  // Runs even when no header or back button was found, since shortcuts do not depend on them.
  ApplyShortcutGroups(screen, setup);
}

// Brings the screen's "ActionContainer" in line with the setup's shortcuts: it is made when
// needed, reused when already there and destroyed when the list is empty. It can therefore be
// applied again to a screen that already has one.
void ConsoleScreenBuilder::ApplyShortcutGroups(UiScreen* screen, const JSONPtr& setup) {
  Element* root = screen->element();
  const JSONList shortcuts = ArrayOf(setup, "shortcuts");
  Element* containerElement = root->Find("ActionContainer");
  // An element under destruction can still turn up by name. Treating it as absent leads to a new
  // container instead of filling one that is about to vanish.
  if (containerElement && containerElement->IsDestroying()) containerElement = nullptr;
  if (!containerElement && !shortcuts.empty()) {
    containerElement = Make(kActionContainer, nullptr);
    if (!containerElement) return;
    containerElement->SetName("ActionContainer");
    containerElement->SetParent(root, 1);
  }
  if (!containerElement) return;
  if (shortcuts.empty()) {
    Element::Destroy(containerElement);
    return;
  }
  auto* container = containerElement->GetComponent<ActionContainerSwipeVersion>();
  if (!container) return;
  std::vector<GenericShortCut*> groups;
  container->SetListShortCutsContainer(static_cast<int>(shortcuts.size()), groups);
  // One flag per group: the first shortcut to reach a group passes true to CreateButton, the later
  // ones false.
  std::vector<bool> refreshed(groups.size(), false);
  auto fill = [this](SimpleButton* button, const JSONPtr& descriptor) { ButtonCommandHandling(button, descriptor); };
  for (size_t i = 0; i < shortcuts.size(); ++i) {
    // Integer division fills the groups in order: if a group held 4, shortcuts 0 to 3 would go to
    // group 0 and shortcut 5 to group 1. Shortcuts beyond the groups supplied, or meeting a null
    // group, are skipped.
    const size_t g = i / kShortcutsPerGroup;
    if (g >= groups.size() || !groups[g]) continue;
    groups[g]->CreateButton(fill, shortcuts[i], !refreshed[g]);
    refreshed[g] = true;
  }
}

// The older layout makes a separate item for each navigation entry, with the first as the back
// button, and then a single list for the shortcuts.
void ConsoleScreenBuilder::AddNavigationBar(UiScreen* screen, const JSONPtr& setup) {
  if (!screen) return;
  Element* root = screen->element();
  const JSONList bar = ArrayOf(setup, "navigationBar");
  for (size_t k = 0; k < bar.size(); ++k) {
    Element* made = Make(kNavigationItem, nullptr);
    auto* item = made ? made->GetComponent<NavigationItem>() : nullptr;
    if (!item) {
      // The item has no parent yet, so nothing else would release it. Skipping it still advances
      // k, leaving its slot in the column empty.
      if (made) Element::Destroy(made);
      continue;
    }
    ui::RectTransform* rect = ui::RectOf(made);
    const ui::Vector2 position = rect->anchoredPosition();
    if (SimpleButton* button = item->BackBtn.Get()) {
      FillNavigationEntry(button, bar[k], k == 0);
      const std::string icon = protocol::ReadText(bar[k], "icon");
      button->SetIconUrl(icon.empty() ? kLeftArrowIcon : icon);
      if (k == 0) {
        if (ui::Button* b = button->button()) screen->RegisterBackButton(b);
      }
    }
    // Spaces the items by odd multiples of the template's own offset: with y = -60 the entries
    // land at -60, -180 and -300, two offsets apart. x is unchanged.
    rect->SetAnchoredPosition({position.x, static_cast<float>(2 * k + 1) * position.y});
    made->SetParent(root, 1);
  }
  const JSONList shortcuts = ArrayOf(setup, "shortcuts");
  if (shortcuts.empty()) return;
  Element* list = Make(kShortcutList, nullptr);
  if (!list) return;
  list->SetParent(root, 2);
  std::vector<SimpleButton*> buttons = list->GetComponentsInChildren<SimpleButton>(true);
  for (size_t i = 0; i < buttons.size(); ++i) {
    // The template fixes how many buttons there are. With 4 buttons, 2 shortcuts hide the last
    // two, and 6 shortcuts leave the last two of them unshown.
    if (i < shortcuts.size()) {
      ButtonCommandHandling(buttons[i], shortcuts[i]);
    } else {
      buttons[i]->element()->SetActive(false);
    }
  }
}

// Shared by both layouts: ApplyShortcutGroups passes it to the groups as a callback, and
// AddNavigationBar calls it directly. It sets command, title, icon and visibility anew, so a
// reused button keeps nothing of its previous entry there.
void ConsoleScreenBuilder::ButtonCommandHandling(SimpleButton* button, const JSONPtr& descriptor) {
  if (!button) return;
  button->Command = JSONParseHelper::GetActionCommand(descriptor);
  button->IsShortcut = true;
  button->SetTitle(StringProcessor::removeMarkers(protocol::ReadText(descriptor, "title")));
  // The address compared is the one that would be shown (an entry without
  // icon shows the default), and the button is shown either way: a button
  // hidden by an earlier, shorter list must come back with its old icon.
  const std::string icon = protocol::ReadText(descriptor, "icon");
  const std::string shown = icon.empty() ? kRightArrowIcon : icon;
  // Skips the loader when the address is already the right one. Without a loader SetIconUrl only
  // writes its log line.
  if (!button->IconLoader || button->IconLoader->ImageUrl() != shown) button->SetIconUrl(shown);
  button->element()->SetActive(true);
}

// --- keyboard popup ----------------------------------------------------------

UiScreen* ConsoleScreenBuilder::BuildSearchFieldPopup(bool isPassword) {
  UiScreen* screen = MakeScreen(kKeyboardPopup);
  if (!screen) return nullptr;
  auto* popup = screen->element()->GetComponentInChildren<TextFieldPopup>(true);
  if (!popup) {
    log::Error("UiBuilder : the keyboard popup has no text field popup");
    return screen;
  }
  popup->ShowKeyboard(isPassword);
  const bool newer = IsNewerGame();
  // In the newer layout the header takes over cancelling, through the search flag passed below, so
  // the popup's own button is hidden. The older layout shows that button and gets no header.
  if (popup->CancelButton) popup->CancelButton->element()->SetActive(!newer);
  if (newer && popup->TopMenuContainer) AddInGameHeader(popup->TopMenuContainer.Get(), false, true);
  return screen;
}

// --- capture rules -----------------------------------------------------------

ui::CaptureResult ConsoleScreenBuilder::CaptureGestureHandlerPopup(Element* element) {
  if (!element) return ui::CaptureResult::NoOpinion;
  // Tested before the tag, so inside a popup the overlay is refused even if it also carries the
  // blocking tag.
  if (element->name() == "TransitionOverlay") return ui::CaptureResult::No;
  if (element->CompareTag("BlockMobileGesture")) return ui::CaptureResult::Yes;
  return ui::CaptureResult::NoOpinion;
}

// Has no exception for the transition overlay: outside popups only the tag decides, and a null or
// untagged element gives no opinion.
ui::CaptureResult ConsoleScreenBuilder::CaptureGestureHandlerNotPopup(Element* element) {
  if (element && element->CompareTag("BlockMobileGesture")) return ui::CaptureResult::Yes;
  return ui::CaptureResult::NoOpinion;
}

}  // namespace kx
