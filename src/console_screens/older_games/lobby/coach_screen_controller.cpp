/*
 * Builds the coach lobby from the setup JSON, then routes its input. SetLobbySetupJsonObject fills
 * the profile button, instantiates the coaches in a lane and adds the start button last. The first
 * action command of the profile change and of the start button is kept in a field and sent on a
 * tap. Coach taps come through a static event shared by all lobbies, so the handler first checks
 * that the coach is one of its own. While enabled, the session can also switch the start button on
 * and off, and Update holds that button on its anchor.
 */
#include "console_screens/older_games/lobby/coach_screen_controller.h"

#include <algorithm>
#include <limits>

#include "console_screens/older_games/console_commands.h"
#include "console_screens/older_games/lobby/coach_item.h"
#include "localization/localization_manager.h"
#include "localization/string_processor.h"
#include "network/protocol/json_parse_helper.h"
#include "network/protocol/json_read.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"
#include "ui/ui_sounds.h"

namespace kx {
namespace {

constexpr char kDefaultIcon[] = "local://ConsoleConnection/right_arrow";
// Compared exactly against the start button's title; on a match BuildStartButton puts a localized
// text in its place.
constexpr char kMissingTitle[] = "<MISSING:-1>";

// The first action's command; none without actions (or with a broken one).
LightJSON::JSONPtr FirstActionCommand(const LightJSON::JSONPtr& owner) {
  // An exception let through here would stop the lobby half built. As null the command is simply
  // not sent, because both tap handlers test it first.
  try {
    return JSONParseHelper::GetDefaultActionCommand(owner);
  } catch (const std::exception&) {
    return nullptr;  // an empty "actions" array
  }
}

}  // namespace

void CoachScreenController::OnEnable() {
  // The event is static and the lambda captures this, so the subscription has to end in OnDisable;
  // the bag drops it together with the session's.
  CoachItem::CoachItemTappedEvent().Subscribe(&listening_, [this](CoachItem* c) { CoachItemTapped(c); });
  // The session is looked up at this moment only. Without one, the start button keeps the state
  // its description gave it.
  if (ConsoleNetworkManager* session = ConsoleNetworkManager::Instance) {
    session->OnEnableLobbyStartButton.Subscribe(&listening_, [this](bool enabled) { EnableStartButton(enabled); });
  }
}

void CoachScreenController::OnDisable() { listening_.Clear(); }

// Each call adds a lane, coaches and a start button to what is already there, so call it once per
// lobby.
void CoachScreenController::SetLobbySetupJsonObject(const LightJSON::JSONPtr& lobbySetup) {
  BuildProfileButton(protocol::Member(lobbySetup, "changeProfile"));

  // Each parent has a fallback: the area falls back to this component's element, the lane to the
  // area. The coaches therefore have a place to go even when the template sets neither.
  Element* area = ActivityArea ? ActivityArea.Get() : element();
  Element* lane = LaneTemplate.empty() ? area : ui::TemplateLibrary::Default().Instantiate(LaneTemplate.name, area);
  if (!lane) lane = area;
  const std::optional<LightJSON::JSONList> coaches = JSONParseHelper::GetCoaches(lobbySetup);
  const size_t count = coaches ? coaches->size() : 0;
  for (size_t i = 0; i < count; ++i) {
    auto* coach = ui::TemplateLibrary::Default().Instantiate<CoachItem>(CoachTemplate.name, lane);
    if (!coach) break;  // the library said why
    coachItems.emplace_back(coach);
    // All coaches get the same overlay. The last argument is true only for a list of exactly one
    // coach: 1 gives true, 4 give false.
    coach->SetModel((*coaches)[i], SelectedCoach.Get(), count == 1);
  }

  LightJSON::JSONPtr start = JSONParseHelper::GetStartButton(lobbySetup);
  if (start && start->IsObject()) BuildStartButton(start);
}

void CoachScreenController::BuildProfileButton(const LightJSON::JSONPtr& changeProfile) {
  const bool offered = changeProfile && changeProfile->IsObject();
  if (SwitchProfileButton) SwitchProfileButton->element()->SetActive(offered);
  if (!offered) return;
  if (SwitchProfileLabel) {
    SwitchProfileLabel->SetText(StringProcessor::removeMarkers(protocol::ReadText(changeProfile, "title")));
  }
  const std::string icon = protocol::ReadText(changeProfile, "icon");
  if (SwitchProfileIcon) SwitchProfileIcon->SetImageUrl(icon.empty() ? kDefaultIcon : icon);
  profileCommand = FirstActionCommand(changeProfile);
  if (SwitchProfileButton) {
    // The command is read from the field at tap time. The sound plays even when there is no
    // command to send.
    SwitchProfileButton->OnClick.Subscribe(this, [this] {
      UiSounds::Play(UiSounds::SoundIds::Shortcut);
      if (profileCommand) OlderGameCommands::Send(profileCommand);
    });
  }
}

void CoachScreenController::BuildStartButton(const LightJSON::JSONPtr& description) {
  startCommand = FirstActionCommand(description);
  auto* created = ui::TemplateLibrary::Default().Instantiate<StartButton>(StartButtonTemplate.name, element());
  if (!created) return;
  startButton = created;
  if (created->danceButton) {
    created->danceButton->OnClick.Subscribe(this, [this] { StartButtonTapped(); });
    // A description that says nothing about isEnabled means an enabled button; EnableStartButton
    // can change that later.
    const bool enabled =
        protocol::HasMember(description, "isEnabled") ? protocol::ReadBool(description, "isEnabled") : true;
    created->danceButton->SetInteractable(enabled);
  }
  std::string title = protocol::ReadText(description, "title");
  if (title == kMissingTitle) {
    title = LocalizationManager::TryGetLocalizedString(kMissingStartTitleId, "[icon:GEN-VALIDATE] Start!");
  }
  if (created->titleButton) created->titleButton->SetText(StringProcessor::removeMarkers(title));
}

// A message that arrives before the start button is built has no effect, and BuildStartButton then
// goes by its description.
void CoachScreenController::EnableStartButton(bool enabled) {
  if (startButton && startButton->danceButton) startButton->danceButton->SetInteractable(enabled);
}

void CoachScreenController::StartButtonTapped() {
  if (!startCommand) return;
  UiSounds::Play(UiSounds::SoundIds::ValidationDance);
  OlderGameCommands::Send(startCommand);
}

void CoachScreenController::CoachItemTapped(CoachItem* coachItem) {
  auto known = std::find_if(coachItems.begin(), coachItems.end(),
                            [coachItem](const WeakRef<CoachItem>& c) { return c.Get() == coachItem; });
  // The null test is needed besides the search: a null coachItem would match a list entry whose
  // coach is gone.
  if (!coachItem || known == coachItems.end()) return;
  for (const WeakRef<CoachItem>& c : coachItems) {
    if (c && c.Get() != coachItem) c->SetIsHighlighted(false);
  }
  coachItem->SetIsHighlighted(true);
  UiSounds::Play(UiSounds::SoundIds::SmallValidation);
}

// Zero asks for a frame now, infinity for none. A button moved to {0, 12} gives 0.0; Update puts
// it back to {0, 0} and the answer is infinity again.
double CoachScreenController::IdleSeconds() const {
  const ui::RectTransform* rect = startButton ? ui::RectOf(startButton->element()) : nullptr;
  return rect && rect->anchoredPosition() != ui::Vector2{0, 0} ? 0.0 : std::numeric_limits<double>::infinity();
}

void CoachScreenController::Update() {
  // The button stays on its anchor whatever the layout does.
  if (startButton) {
    if (ui::RectTransform* rect = ui::RectOf(startButton->element())) rect->SetAnchoredPosition({0, 0});
  }
}

}  // namespace kx
