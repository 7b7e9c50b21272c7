// Each class the console sends, one or more ways, and what the session
// raises for it, in order. "(same)" stands for the whole message as the
// session writes it back.
#pragma once

#include <string>
#include <vector>

namespace kx::testing {

// Pairs raw console texts with the event lines a session is expected to record, as one table that
// two tests read. One test feeds the messages to a live session and compares the recorded lines;
// the other takes just the class names and holds them against the classes the dispatcher says it
// handles. A new handled class therefore needs a row here, or an entry in that second test's own
// list. Besides the plain cases the rows pin the edges: odd soundIndex values, missing or mistyped
// flags, and photo messages without usable locations.
struct Row {
  std::string message;   // as the console sends it
  // An empty list means the message must raise nothing. Where "(same)" is used, the message has to
  // be written exactly as the session stringifies it, compact and with the same member order,
  // because the test puts the message text itself in that place.
  std::vector<std::string> raised;        // what the session raises, in order; {"same"} for the whole message
};

const std::vector<Row>& Rows() {
  // Built on the first call and shared after that. The soundIndex rows show the conversion: -2.9
  // is cut toward zero to -2, the text "7" counts as 0, and 1e300 stops at 2147483647, the largest
  // int32_t.
  static const std::vector<Row> rows = {
      {R"({"__class":"KX_PhoneUiSetupData","isPopup":true,"setupData":{"__class":"KX_PhoneUiData"}})",
       {"OnUIMessageReceived(same)"}},
      {R"({"__class":"KX_PhoneUiShortcutData","navigationBar":[],"shortcuts":[]})",
       {"OnShorcutNavMessageReceived(same)"}},
      {R"({"__class":"InputSetup_ConsoleCommandData","isEnabled":true,"applyOnPopup":false})",
       {"OnSetupMessageReceived(same)"}},
      {R"({"__class":"KX_InputCollectionPhoneData","availableInput":{"UP":"{}"}})", {"OnInputMessageReceived(same)"}},
      {R"({"__class":"KX_ProfilePhoneUiData","name":"Ana"})", {"OnProfileMessageReceived(same)"}},
      {R"({"__class":"KX_EnableAccelValuesSending_ConsoleCommandData"})", {"OnShouldStartAccelerometer"}},
      {R"({"__class":"KX_DisableAccelValuesSending_ConsoleCommandData"})", {"OnShouldStopAccelerometer"}},
      {R"({"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":7})", {"OnPhoneShouldPlaySound(7)"}},
      {R"({"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":-2.9})", {"OnPhoneShouldPlaySound(-2)"}},
      {R"({"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":"7"})", {"OnPhoneShouldPlaySound(0)"}},
      {R"({"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":1e300})",
       {"OnPhoneShouldPlaySound(2147483647)"}},
      {R"({"__class":"KX_TriggerTransition_ConsoleCommandData","displayText":"Get ready!"})",
       {"OnTriggerTransition(Get ready!)"}},
      {R"({"__class":"KX_TriggerTransition_ConsoleCommandData"})", {"OnTriggerTransition()"}},
      {R"({"__class":"EnableCarousel_ConsoleCommandData","isEnabled":true,"applyOnPopup":false})",
       {"OnEnableCarousel(true,false)"}},
      {R"({"__class":"EnableCarousel_ConsoleCommandData","applyOnPopup":true})", {"OnEnableCarousel(false,true)"}},
      {R"({"__class":"EnableCarousel_ConsoleCommandData","isEnabled":"yes"})", {"OnEnableCarousel(false,false)"}},
      {R"({"__class":"KX_EnableLobbyStartbutton_ConsoleCommandData","isEnabled":true})",
       {"OnEnableLobbyStartButton(true)"}},
      {R"({"__class":"ShortcutSetup_ConsoleCommandData","isEnabled":true})", {"OnShortcutSetup(true)"}},
      {R"({"__class":"ShortcutSetup_ConsoleCommandData","isEnabled":false})", {"OnShortcutSetup(false)"}},
      {R"({"__class":"KX_OpenPhoneKeyboard_ConsoleCommandData","isPassword":true})", {"OnOpenPhoneKeyboard(true)"}},
      {R"({"__class":"EnablePhoto_ConsoleCommandData","isEnabled":true})", {"OnShowPhotoToolbar(true)"}},
      {R"({"__class":"KX_NewPhoto_ConsoleCommandData","locations":{"front":"/photos/1.jpg","back":"/photos/2.jpg"}})",
       {"OnNewPhotoNotification(front,/photos/1.jpg)", "OnNewPhotoNotification(back,/photos/2.jpg)"}},
      {R"({"__class":"KX_NewPhoto_ConsoleCommandData"})", {}},
      {R"({"__class":"KX_NewPhoto_ConsoleCommandData","locations":["/photos/1.jpg"]})", {}},
      {R"({"__class":"KX_ClosePopup_ConsoleCommandData"})", {"OnPopupShouldDisappear", "OnLongPressEnabled(false)"}},
      {R"({"__class":"KX_OpenTakeMasterScreen_ConsoleCommandData"})", {"OnLongPressEnabled(true)"}},
  };
  return rows;
}

}  // namespace kx::testing
