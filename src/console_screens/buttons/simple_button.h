// SimpleButton: the command button of the console-driven screens
// (navigation entries, shortcuts, lobby buttons). It carries the JSON
// command the game gave for it and hands it, unchanged, to
// CommandEvents::OnPress when pressed; the screen manager sends it. A
// shortcut button follows ShortcutModel::enabled within a frame.
//
// A component next to the element's ui::Button, whose clicks it listens to.
// Frame thread only.
#pragma once

#include <string>

#include "json/json.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Button;
class Text;
}  // namespace kx::ui
namespace kx::ResourceLoading {
class ImageLoader;
}

namespace kx {

class SimpleButton : public Component {
 public:
  LightJSON::JSONPtr Command;
  bool IsBack = false;
  bool IsShortcut = false;
  WeakRef<ResourceLoading::ImageLoader> IconLoader;
  WeakRef<ui::Text> Text;

  // The title shown; writing shortens it with an ellipsis to the text's
  // width.
  std::string Title() const;
  void SetTitle(const std::string& title);
  // The icon's address; empty (after a log line) without an icon loader.
  std::string IconUrl() const;
  void SetIconUrl(const std::string& url);

  ui::Button* button() const { return button_.Get(); }
  // What a click does: raise OnPress with the command, play the sound.
  void Press();

  // A shortcut button is due a frame only while it does not yet follow the
  // model (which other components change in their frames).
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Not a shortcut, or its button's state is the model's.
  bool FollowsModel() const;

  // Found once: the per-frame check of shortcut buttons must not search.
  WeakRef<ui::Button> button_;
  Subscription click_;
};

}  // namespace kx
