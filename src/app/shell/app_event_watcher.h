// Everything the player would see, hear or feel, and everything the phone
// tells the console, as event lines of the printer (beside the session's):
//   OnScreenShown    {"layer","Name","transition"}  a layer shows a new screen
//   OnScreenClosed   {"layer","Name"}               the screen it showed left
//   OnPopupPushed    {"layer","Name","depth"}       a stacked popup came on top
//   OnPopupPopped    {"layer","Name","depth"}       one left the stack
//   OnKeyboardOpened {"text","layout","secure"}     the touch keyboard
//   OnKeyboardClosed {"text","done"}                (text null when secure)
//   OnSoundPlayed    {"soundId","soundName","muted"}
//   OnVibration      {"milliseconds"}
//   OnCommandSent    {"command"}                    motion batches excepted
// "transition" tells whether the layer swapped the screen behind its
// overlay (content) or faded it in (popup layers), rather than at once.
//
// Layers and the keyboard are read once per frame, after every update, so a
// screen that comes and goes within one frame is not reported; sounds,
// vibrations and commands are reported as they happen. A frame is due only
// while what it read last differs from what is there now.
//
// A component of the shell's element; frame thread only. It does not own the
// printer, which outlives it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/haptics/vibration.h"

namespace kx {
class PopupManager;
class UiScreen;
class UiLayer;
}  // namespace kx

namespace kx::shell {

class SessionEventPrinter;

// The name a screen goes by in events and scripts: its Name, else its
// element's name.
std::string ScreenName(const UiScreen* screen);

// The enum name of an interface sound id ("Validation"), empty when the id
// has none.
std::string SoundName(int32_t soundId);

// A vibration motor that reports each pulse (headless hosts have no other).
class ReportingVibration final : public platform::IVibration {
 public:
  explicit ReportingVibration(SessionEventPrinter& printer) : printer_(printer) {}
  void Vibrate(int milliseconds) override;

 private:
  SessionEventPrinter& printer_;
};

class AppEventWatcher : public Component {
 public:
  explicit AppEventWatcher(SessionEventPrinter& printer);

  double IdleSeconds() const override;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  struct LayerState {
    WeakRef<UiScreen> shown;
    std::string shownName;
    // The screen seen waiting to come in (it then came with a transition).
    WeakRef<UiScreen> waiting;
    bool overlayRan = false;
    std::vector<WeakRef<UiScreen>> stack;
    std::vector<std::string> stackNames;
  };

  // What a layer shows now, as the watcher counts it.
  struct LayerView {
    UiScreen* shown = nullptr;
    UiScreen* waiting = nullptr;
    const PopupManager* popups = nullptr;
  };
  static LayerView View(UiLayer* layer, const LayerState& state);
  static bool ShownChanged(const UiScreen* shown, const LayerState& state);
  static bool Differs(const LayerView& view, const LayerState& state);
  bool KeyboardDiffers() const;

  void WatchLayer(size_t index, UiLayer* layer);
  void WatchStack(const std::string& layerName, LayerState& state, const std::vector<UiScreen*>& stack);
  void WatchKeyboard();

  SessionEventPrinter& printer_;
  std::array<LayerState, 4> layers_;
  bool keyboardOpen_ = false;
  bool keyboardSecure_ = false;
  std::string keyboardText_;
};

}  // namespace kx::shell
