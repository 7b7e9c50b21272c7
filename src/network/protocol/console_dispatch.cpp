/*
 * Routes each console message, by its exact class name, to a session method or to one of the
 * session's events. One table holds the pairs of class and action; a hash index built from it
 * serves the lookups, while the list of handled classes is read from the table itself and so keeps
 * its order. DispatchConsoleMessage runs the action on the caller's thread and lets whatever the
 * action throws pass through. Member values are read with the lenient readers, so a missing
 * number, text or flag reaches subscribers as 0, empty text or false.
 */
#include "network/protocol/console_dispatch.h"

#include <unordered_map>
#include <utility>

#include "network/protocol/json_read.h"
#include "network/protocol/message_classes.h"
#include "network/session/console_network_manager.h"
#include "platform/log/log.h"

namespace kx {

using LightJSON::JSONPtr;
using protocol::Member;
using protocol::ReadBool;
using protocol::ReadInt;
using protocol::ReadText;

// The handshake steps belong to the session; the table reaches them here.
struct ConsoleDispatchAccess {
  // These forwarders give the handshake steps the common Action signature; the two that need
  // nothing from the message leave it unnamed.
  static void HandshakeContinue(ConsoleNetworkManager& s, const JSONPtr& m) { s.HandshakeContinue(m); }
  static void HandshakeSyncEnd(ConsoleNetworkManager& s, const JSONPtr&) { s.HandshakeSyncEnd(); }
  static void NotPhoneScoring(ConsoleNetworkManager& s, const JSONPtr&) { s.NotPhoneScoring(); }
};

namespace {

using Action = void (*)(ConsoleNetworkManager&, const JSONPtr&);

// The arguments are evaluated before the handler count is checked, so members are read even when
// nobody listens. That is harmless for plain reads, but an argument with a side effect would
// always take effect.
template <class E, class... A>
void RaiseIfHeard(E& event, A&&... args) {
  if (event.handlerCount() > 0) event.Raise(std::forward<A>(args)...);
}

// Raises one event per child of "locations", as a pair of the child's name and its text. An object
// with two children raises twice, an empty one not at all.
void NewPhoto(ConsoleNetworkManager& s, const JSONPtr& m) {
  if (s.OnNewPhotoNotification.handlerCount() == 0) return;
  JSONPtr locations = Member(m, "locations");
  if (!locations || !locations->IsObject()) return;
  for (const auto& [name, value] : locations->Children()) {
    // A child without a value is still announced, with empty text.
    s.OnNewPhotoNotification.Raise(std::make_pair(name, value ? value->AsString() : std::string()));
  }
}

// The keys are views of the constant arrays in MessageClass, which live as long as the program, so
// the table never holds a dangling name.
const std::vector<std::pair<std::string_view, Action>>& Table() {
  static const std::vector<std::pair<std::string_view, Action>> table = {
      {MessageClass::HandshakeContinue, &ConsoleDispatchAccess::HandshakeContinue},
      {MessageClass::SyncEnd, &ConsoleDispatchAccess::HandshakeSyncEnd},
      {MessageClass::NotPhoneScoring, &ConsoleDispatchAccess::NotPhoneScoring},
      {MessageClass::UiSetupData, [](ConsoleNetworkManager& s, const JSONPtr& m) { s.UIMessageReceived(m); }},
      {MessageClass::UiShortcutData, [](ConsoleNetworkManager& s, const JSONPtr& m) { s.UIShortMessageReceived(m); }},
      {MessageClass::InputSetup, [](ConsoleNetworkManager& s, const JSONPtr& m) { s.SetupMessageReceived(m); }},
      {MessageClass::InputCollection, [](ConsoleNetworkManager& s, const JSONPtr& m) { s.InputParsing(m); }},
      {MessageClass::ProfileUiData,
       [](ConsoleNetworkManager& s, const JSONPtr& m) { s.ProfileSetupMessageReceived(m); }},
      {MessageClass::EnableAccelValuesSending,
       [](ConsoleNetworkManager& s, const JSONPtr&) {
         // Checked before logging, so the log line appears only when a subscriber is there to act
         // on it.
         if (s.OnShouldStartAccelerometer.handlerCount() == 0) return;
         log::Info("Should Enable accelerometer!");
         s.OnShouldStartAccelerometer.Raise();
       }},
      {MessageClass::DisableAccelValuesSending,
       [](ConsoleNetworkManager& s, const JSONPtr&) {
         if (s.OnShouldStopAccelerometer.handlerCount() == 0) return;
         log::Info("Should Disable accelerometer!");
         s.OnShouldStopAccelerometer.Raise();
       }},
      {MessageClass::PlaySound,
       [](ConsoleNetworkManager& s, const JSONPtr& m) { RaiseIfHeard(s.OnPhoneShouldPlaySound, ReadInt(m, "soundIndex")); }},
      {MessageClass::TriggerTransition,
       [](ConsoleNetworkManager& s, const JSONPtr& m) {
         RaiseIfHeard(s.OnTriggerTransition, ReadText(m, "displayText"));
       }},
      {MessageClass::EnableCarousel,
       [](ConsoleNetworkManager& s, const JSONPtr& m) {
         RaiseIfHeard(s.OnEnableCarousel, ReadBool(m, "isEnabled"), ReadBool(m, "applyOnPopup"));
       }},
      {MessageClass::EnableLobbyStartButton,
       [](ConsoleNetworkManager& s, const JSONPtr& m) {
         RaiseIfHeard(s.OnEnableLobbyStartButton, ReadBool(m, "isEnabled"));
       }},
      {MessageClass::ShortcutSetup,
       [](ConsoleNetworkManager& s, const JSONPtr& m) { RaiseIfHeard(s.OnShortcutSetup, ReadBool(m, "isEnabled")); }},
      {MessageClass::OpenPhoneKeyboard,
       [](ConsoleNetworkManager& s, const JSONPtr& m) {
         RaiseIfHeard(s.OnOpenPhoneKeyboard, ReadBool(m, "isPassword"));
       }},
      {MessageClass::EnablePhoto,
       [](ConsoleNetworkManager& s, const JSONPtr& m) { RaiseIfHeard(s.OnShowPhotoToolbar, ReadBool(m, "isEnabled")); }},
      {MessageClass::NewPhoto, &NewPhoto},
      {MessageClass::ClosePopup,
       [](ConsoleNetworkManager& s, const JSONPtr&) {
         // Two independent events: long press is switched off even when nobody listens for the
         // popup, and the popup subscribers run first.
         RaiseIfHeard(s.OnPopupShouldDisappear);
         RaiseIfHeard(s.OnLongPressEnabled, false);
       }},
      {MessageClass::OpenTakeMasterScreen,
       [](ConsoleNetworkManager& s, const JSONPtr&) { RaiseIfHeard(s.OnLongPressEnabled, true); }},
  };
  return table;
}

const std::unordered_map<std::string_view, Action>& Index() {
  // Built once, on first use. The map keeps a single action per class, so a class entered twice in
  // the table would lose one of its rows here yet be listed twice by HandledConsoleMessageClasses.
  static const std::unordered_map<std::string_view, Action> index(Table().begin(), Table().end());
  return index;
}

}  // namespace

bool DispatchConsoleMessage(ConsoleNetworkManager& session, const std::string& className, const JSONPtr& message) {
  auto found = Index().find(className);
  if (found == Index().end()) return false;
  // True means the class is known, not that anyone was listening: the action may have found no
  // subscribers.
  found->second(session, message);
  return true;
}

std::vector<std::string_view> HandledConsoleMessageClasses() {
  std::vector<std::string_view> classes;
  for (const auto& row : Table()) classes.push_back(row.first);
  return classes;
}

}  // namespace kx
