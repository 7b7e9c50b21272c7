/*
 * Turns what happens in the app into printed events. Sounds, sent commands and toasts are reported
 * from subscriptions made in Start. Screens, popups and the keyboard are found by comparison: each
 * LateUpdate sets what is there now against the state kept from the last look, prints the
 * difference and stores the new state. IdleSeconds makes the same comparisons without storing
 * anything, to tell whether a frame is needed. The two sides must agree, since a difference that
 * LateUpdate did not settle would ask for frames without end.
 */
#include "app/shell/app_event_watcher.h"

#include <limits>
#include <utility>

#include "json/json.h"

#include "app/audio/audio_manager.h"
#include "app/shell/session_event_printer.h"
#include "network/protocol/message_classes.h"
#include "network/protocol/json_read.h"
#include "network/session/console_network_manager.h"
#include "notifications/toast.h"
#include "platform/ui/keyboard/playable_keyboard.h"
#include "platform/ui/widgets/touch_keyboard.h"
#include "ui/popup_manager.h"
#include "ui/transition_manager.h"
#include "ui/ui_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx::shell {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// Prefers the screen's own Name and falls back to its element's name. WatchLayer reads an empty
// result as nothing to close.
std::string ScreenName(const UiScreen* screen) {
  if (!screen) return {};
  if (!screen->Name.empty()) return screen->Name;
  return screen->element() ? screen->element()->name() : std::string();
}

// Gives the enumerator's name for a sound id. The names are spelled out by hand, so a new sound
// needs a case here; until then the result is empty and its event carries the number with a null
// name.
std::string SoundName(int32_t soundId) {
  using S = AudioManager::SoundIds;
  switch (static_cast<S>(soundId)) {
    case S::NoSound: return "NoSound";
    case S::Validation: return "Validation";
    case S::Back: return "Back";
    case S::SmallValidation: return "SmallValidation";
    case S::WooshIn: return "WooshIn";
    case S::WooshOut: return "WooshOut";
    case S::ValidationDance: return "ValidationDance";
    case S::Favorite: return "Favorite";
    case S::Notif: return "Notif";
    case S::NotifWarning: return "NotifWarning";
    case S::CloseWindow: return "CloseWindow";
    case S::ConfigPanelOpen: return "ConfigPanelOpen";
    case S::Shortcut: return "Shortcut";
    case S::Return: return "Return";
    case S::PairingKeyBackspace: return "PairingKeyBackspace";
    case S::ToggleOff: return "ToggleOff";
    case S::ToggleOn: return "ToggleOn";
    default: break;
  }
  // The digit sounds are handled as a range, which needs their ids to be consecutive: the id three
  // above PairingKey0 gives "PairingKey3".
  if (soundId >= static_cast<int32_t>(S::PairingKey0) && soundId <= static_cast<int32_t>(S::PairingKey9)) {
    return "PairingKey" + std::to_string(soundId - static_cast<int32_t>(S::PairingKey0));
  }
  return {};
}

namespace {

const char* LayoutName(ui::KeyboardLayout layout) {
  switch (layout) {
    case ui::KeyboardLayout::Default: return "Default";
    case ui::KeyboardLayout::ASCIICapable: return "ASCIICapable";
    case ui::KeyboardLayout::NumbersAndPunctuation: return "NumbersAndPunctuation";
    case ui::KeyboardLayout::URL: return "URL";
    case ui::KeyboardLayout::NumberPad: return "NumberPad";
    case ui::KeyboardLayout::PhonePad: return "PhonePad";
    case ui::KeyboardLayout::EmailAddress: return "EmailAddress";
  }
  // Reached by values outside the enumerators. With no default case above, a compiler can warn
  // when a new layout is not handled.
  return "Default";
}

// Recognises a command by the "__class" text of its "root"; Start leaves the matching ones out of
// the printed events.
bool IsMotionBatch(const JSONPtr& command) {
  return protocol::ReadText(protocol::Member(command, "root"), "__class") == MessageClass::ScoringData;
}

}  // namespace

void ReportingVibration::Vibrate(int milliseconds) {
  // Only prints the request; no motor is driven here.
  printer_.Print("OnVibration", [&](JSON& j) { j.SetField("milliseconds", milliseconds); });
}

AppEventWatcher::AppEventWatcher(SessionEventPrinter& printer) : printer_(printer) {}

// A manager that does not exist yet is not subscribed to later, so the audio and session managers
// have to be there before this runs.
void AppEventWatcher::Start() {
  if (AudioManager* audio = AudioManager::Instance) {
    Track(audio->OnPlayed.Subscribe([this](int32_t soundId, bool muted) {
      printer_.Print("OnSoundPlayed", [&](JSON& j) {
        j.SetField("soundId", soundId);
        const std::string name = SoundName(soundId);
        j.SetField("soundName", name.empty() ? JSON::Null() : JSON::String(name));
        j.SetField("muted", muted);
      });
    }));
  }
  if (ConsoleNetworkManager* session = ConsoleNetworkManager::Instance) {
    Track(session->OnCommandSent.Subscribe([this](const JSONPtr& command) {
      if (IsMotionBatch(command)) return;
      printer_.Print("OnCommandSent", [&](JSON& j) { j.SetField("command", command ? command : JSON::Null()); });
    }));
  }
  Track(Toast::OnShown().Subscribe(
      [this](const std::string& text) { printer_.Print("OnToast", [&](JSON& j) { j.SetField("text", text); }); }));
  // The overlay may come and go within one frame (a screen shown without
  // waiting for it); the request is what says a transition ran.
  Track(TransitionManager::OnPendingTransition().Subscribe([this](bool pending) {
    // Kept on layer 0, the one layer whose shown event looks at the flag. The end of a transition
    // is ignored, so the flag lasts until WatchLayer reports the next change of screen.
    if (pending) layers_[0].overlayRan = true;
  }));
}

void AppEventWatcher::LateUpdate() {
  if (UiManager* ui = UiManager::Instance) {
    for (size_t i = 0; i < layers_.size(); ++i) WatchLayer(i, ui->layer(i));
  }
  WatchKeyboard();
}

// Takes a snapshot of a layer without touching the stored state, so that IdleSeconds can use it as
// well as WatchLayer. What can be read depends on the kind of chain: only the two managers know a
// waiting screen, and only the popup manager has a stack.
AppEventWatcher::LayerView AppEventWatcher::View(UiLayer* layer, const LayerState& state) {
  LayerView view;
  IScreenChain* chain = layer->screenChain();
  if (auto* transitions = dynamic_cast<TransitionManager*>(chain)) {
    view.waiting = transitions->waitingScreen();
    // While a screen waits behind the overlay the old one is still shown.
    view.shown = view.waiting ? state.shown.Get() : transitions->CurrentScreen();
  } else if (auto* popups = dynamic_cast<PopupManager*>(chain)) {
    view.waiting = popups->waitingScreen();
    view.shown = popups->shownScreen();
    view.popups = popups;
  } else if (chain) {
    view.shown = chain->CurrentScreen();
  }
  return view;
}

// A screen that went away shows as no screen where a name was seen.
bool AppEventWatcher::ShownChanged(const UiScreen* shown, const LayerState& state) {
  // A weak reference to a destroyed screen gives null, the same as no screen at all, so only the
  // remembered name tells that one was there and still needs its closing event.
  return shown != state.shown.Get() || (!shown && !state.shownName.empty());
}

bool AppEventWatcher::Differs(const LayerView& view, const LayerState& state) {
  // A waiting screen has to be noted before it is shown, because WatchLayer later uses it to fill
  // "transition". That the wait is over needs no frame by itself.
  if (view.waiting && view.waiting != state.waiting.Get()) return true;
  if (ShownChanged(view.shown, state)) return true;
  // Empty stacks, the usual case, are compared without building a list.
  if (!view.popups || view.popups->stackSize() == 0) return !state.stack.empty();
  const std::vector<UiScreen*> stack = view.popups->popupStack();
  if (stack.size() != state.stack.size()) return true;
  for (size_t i = 0; i < stack.size(); ++i) {
    // The reference to a destroyed popup gives null and so differs from a live one in the same
    // place.
    if (stack[i] != state.stack[i].Get()) return true;
  }
  return false;
}

bool AppEventWatcher::KeyboardDiffers() const {
  const ui::ITouchKeyboard* keyboard = ui::TouchKeyboard::Current();
  const bool open = keyboard && keyboard->active();
  // The text matters only while the keyboard is open; what a closed one still holds does not ask
  // for a frame.
  return open != keyboardOpen_ || (open && keyboard->text() != keyboardText_);
}

// Answers zero while something is unreported and infinity otherwise. Nothing here depends on time
// passing, so no value in between is needed.
double AppEventWatcher::IdleSeconds() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (KeyboardDiffers()) return 0;
  UiManager* ui = UiManager::Instance;
  if (!ui) return kNever;
  for (size_t i = 0; i < layers_.size(); ++i) {
    UiLayer* layer = ui->layer(i);
    if (layer && Differs(View(layer, layers_[i]), layers_[i])) return 0;
  }
  return kNever;
}

void AppEventWatcher::WatchLayer(size_t index, UiLayer* layer) {
  if (!layer) return;
  LayerState& state = layers_[index];
  const std::string layerName = layer->element()->name();
  const LayerView view = View(layer, state);
  UiScreen* shown = view.shown;
  const std::vector<UiScreen*> stack = view.popups ? view.popups->popupStack() : std::vector<UiScreen*>{};
  // Kept after the wait ends, since the manager may no longer name the screen as waiting once it
  // is shown.
  if (view.waiting) state.waiting = view.waiting;

  if (ShownChanged(shown, state)) {
    // The closing event goes out before the new screen's and uses the stored name, because the old
    // screen may already be destroyed.
    if (!state.shownName.empty()) {
      printer_.Print("OnScreenClosed", [&](JSON& j) {
        j.SetField("layer", layerName);
        j.SetField("Name", state.shownName);
      });
    }
    state.shown = shown;
    state.shownName = ScreenName(shown);
    if (shown) {
      // Either sign is enough: this very screen was seen waiting, or an overlay was requested on
      // layer 0 since the last change.
      const bool transition = state.waiting.Get() == shown || (index == 0 && state.overlayRan);
      printer_.Print("OnScreenShown", [&](JSON& j) {
        j.SetField("layer", layerName);
        j.SetField("Name", state.shownName);
        j.SetField("transition", transition);
      });
    }
    // Both signs belong to one change; left in place, they could mark the next screen as a
    // transition too.
    state.waiting.Reset();
    state.overlayRan = false;
  }
  // Called even when the shown screen is unchanged, as popups can be stacked or removed beneath
  // it.
  WatchStack(layerName, state, stack);
}

// Brings the stored stack up to date and prints each step. From A, B, C to A, D it prints C popped
// at depth 2, B popped at depth 1, then D pushed at depth 1, so depth is the popup's index from
// the bottom.
void AppEventWatcher::WatchStack(const std::string& layerName, LayerState& state,
                                 const std::vector<UiScreen*>& stack) {
  // The common bottom of the old and the new stack stays; the rest of the
  // old one was popped (top first), the rest of the new one pushed.
  size_t common = 0;
  while (common < stack.size() && common < state.stack.size() && state.stack[common].Get() == stack[common]) ++common;
  for (size_t i = state.stack.size(); i > common; --i) {
    printer_.Print("OnPopupPopped", [&](JSON& j) {
      j.SetField("layer", layerName);
      // Taken from the stored names, because a popped screen may no longer exist.
      j.SetField("Name", state.stackNames[i - 1]);
      j.SetField("depth", static_cast<int>(i - 1));
    });
  }
  // Both lists are cut and grown together; index i has to mean the same popup in each.
  state.stack.resize(common);
  state.stackNames.resize(common);
  for (size_t i = common; i < stack.size(); ++i) {
    state.stack.emplace_back(stack[i]);
    state.stackNames.push_back(ScreenName(stack[i]));
    printer_.Print("OnPopupPushed", [&](JSON& j) {
      j.SetField("layer", layerName);
      j.SetField("Name", state.stackNames.back());
      j.SetField("depth", static_cast<int>(i));
    });
  }
}

// Prints when the keyboard opens or closes; typing in between only updates the remembered text.
void AppEventWatcher::WatchKeyboard() {
  ui::ITouchKeyboard* keyboard = ui::TouchKeyboard::Current();
  const bool open = keyboard && keyboard->active();
  if (open == keyboardOpen_) {
    // This copy settles the difference KeyboardDiffers sees, and it is the text the closing event
    // falls back on when no keyboard is left to ask.
    if (open) keyboardText_ = keyboard->text();
    return;
  }
  keyboardOpen_ = open;
  // A password never goes into a line.
  auto shownText = [this](const std::string& text) { return keyboardSecure_ ? JSON::Null() : JSON::String(text); };
  if (open) {
    keyboardText_ = keyboard->text();
    // The window's keyboard as well as the headless one: a password typed
    // in the window must not reach a line either.
    auto* playable = dynamic_cast<ui::PlayableKeyboard*>(keyboard);
    // Read at opening and kept through the close, when the keyboard may be gone but its text must
    // still be withheld.
    keyboardSecure_ = playable && playable->secure();
    printer_.Print("OnKeyboardOpened", [&](JSON& j) {
      j.SetField("text", shownText(keyboardText_));
      j.SetField("layout", LayoutName(playable ? playable->layout() : ui::KeyboardLayout::Default));
      j.SetField("secure", keyboardSecure_);
    });
  } else {
    printer_.Print("OnKeyboardClosed", [&](JSON& j) {
      // A keyboard that still exists may hold newer text than the last frame's copy, so it is
      // asked first. With none left, "done" is false.
      j.SetField("text", shownText(keyboard ? keyboard->text() : keyboardText_));
      j.SetField("done", keyboard && keyboard->done());
    });
  }
}

}  // namespace kx::shell
