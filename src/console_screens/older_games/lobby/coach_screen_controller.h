// CoachScreenController: the coach lobby of an older game. It builds a lane
// of coaches from the game's lobby description, highlights the coach the
// player taps, offers the profile change and the start button, and lets the
// game enable and disable the start button at any time.
//
// A component on the lobby template's root. While enabled it listens to
// coach taps and to the session's start-button messages. The coach views,
// the profile button and the start button are elements below it. Frame
// thread only.
#pragma once

#include <vector>

#include "json/json.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/templates/component_registry.h"

namespace kx {

namespace ui {
class Button;
class Text;
}  // namespace ui
namespace ResourceLoading {
class ImageLoader;
}

class CoachItem;

// The start button template's parts.
class StartButton : public Component {
 public:
  WeakRef<ui::Text> titleButton;
  WeakRef<ui::Button> danceButton;
};

class CoachScreenController : public Component {
 public:
  static constexpr int32_t kMissingStartTitleId = 12204;

  WeakRef<Element> ActivityArea;
  // The profile change: a command button (its label and icon below it).
  WeakRef<ui::Button> SwitchProfileButton;
  WeakRef<ui::Text> SwitchProfileLabel;
  WeakRef<ResourceLoading::ImageLoader> SwitchProfileIcon;
  ui::TemplateName LaneTemplate;
  ui::TemplateName CoachTemplate;
  ui::TemplateName StartButtonTemplate;
  WeakRef<ResourceLoading::ImageLoader> SelectedCoach;

  std::vector<WeakRef<CoachItem>> coachItems;
  WeakRef<StartButton> startButton;
  LightJSON::JSONPtr startCommand;
  LightJSON::JSONPtr profileCommand;

  void SetLobbySetupJsonObject(const LightJSON::JSONPtr& lobbySetup);
  void EnableStartButton(bool enabled);
  void StartButtonTapped();
  void CoachItemTapped(CoachItem* coachItem);

  // A frame only once the layout has moved the start button off its anchor.
  double IdleSeconds() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void BuildProfileButton(const LightJSON::JSONPtr& changeProfile);
  void BuildStartButton(const LightJSON::JSONPtr& description);

  SubscriptionBag listening_;
};

}  // namespace kx
