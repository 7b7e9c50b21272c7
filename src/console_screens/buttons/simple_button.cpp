/*
 * Raises a button's command on click and keeps a shortcut button's interactable state equal to the
 * model's. Awake caches the button and subscribes Press; OnDestroy drops that subscription.
 * FollowsModel is the one test behind both IdleSeconds and Update, so a frame is asked for exactly
 * when Update has something to change.
 */
#include "console_screens/buttons/simple_button.h"

#include <limits>

#include "console_screens/buttons/shortcut_model.h"
#include "localization/string_processor.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"
#include "ui/command_events.h"
#include "ui/ui_sounds.h"

namespace kx {

void SimpleButton::Awake() {
  button_ = GetComponent<ui::Button>();
  if (ui::Button* b = button()) click_ = b->OnClick.Subscribe([this] { Press(); });
}

void SimpleButton::OnDestroy() { click_.Reset(); }

void SimpleButton::Press() {
  auto& onPress = CommandEvents::OnPress();
  // Without a command or a listener nothing is raised, but the sound below still plays.
  if (Command && onPress.handlerCount() > 0) onPress.Raise(Command);
  UiSounds::Play(IsBack ? UiSounds::SoundIds::Return : UiSounds::SoundIds::Shortcut);
}

// A missing button counts as following, which lets Update use button() without its own null check.
bool SimpleButton::FollowsModel() const {
  const ui::Button* b = button();
  return !IsShortcut || !b || b->interactable() == ShortcutModel::enabled;
}

double SimpleButton::IdleSeconds() const { return FollowsModel() ? std::numeric_limits<double>::infinity() : 0.0; }

void SimpleButton::Update() {
  if (!FollowsModel()) button()->SetInteractable(ShortcutModel::enabled);
}

std::string SimpleButton::Title() const { return Text ? Text->text() : std::string(); }

void SimpleButton::SetTitle(const std::string& title) {
  ui::Text* text = Text.Get();
  if (!text) return;
  const float width = ui::RectOf(text->element())->rect().width;
  // A width of zero or less keeps the title whole; otherwise Title() later returns the shortened
  // text.
  text->SetText(width > 0 ? StringProcessor::applyEllipsis(title, text->style(), width) : title);
}

std::string SimpleButton::IconUrl() const {
  if (!IconLoader) {
    log::Info("Icon Loader not set on " + element()->name());
    return {};
  }
  return IconLoader->ImageUrl();
}

void SimpleButton::SetIconUrl(const std::string& url) {
  if (!IconLoader) {
    log::Info("Icon Loader not set on " + element()->name());
    return;
  }
  IconLoader->SetImageUrl(url);
}

}  // namespace kx
