/*
 * Turns a page name and its JSON arguments into one of the connection wizard's screens and puts it
 * on the application popup layer. ShowWizardPage looks the "screen" argument up in the Builders
 * table; the entry found there reads its own arguments through the small readers, fills gaps with
 * sample values and calls the matching UiBuilder method. UiBuilder::Instance must exist before a
 * page is asked for, otherwise the call logs an error and returns false.
 */
#include "app/shell/gallery_wizard_pages.h"

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/ui_builder/ui_builder.h"
#include "connection/connection_manager.h"
#include "connection/wizard/pairing_content.h"
#include "connection/wizard/wizard_helpers.h"
#include "network/console/console_server.h"
#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx::shell {

using LightJSON::JSONPtr;

namespace {

// The fallback applies only when args is null or lacks the field; a field that is present wins,
// whatever it holds.
std::string Text(const JSONPtr& args, const char* name, const std::string& otherwise = {}) {
  return args && args->HasField(name) ? args->GetFieldAsString(name) : otherwise;
}

// The cast drops a fraction, so 2022.9 reads as 2022.
int32_t Number(const JSONPtr& args, const char* name, int32_t otherwise) {
  return args && args->HasField(name) ? static_cast<int32_t>(args->GetFieldAsNumber(name)) : otherwise;
}

ConsoleType Platform(const JSONPtr& args) {
  const std::string name = Text(args, "platform", "PS4");
  // Tries the values from 0 up to GGP, so a console type numbered above GGP is not found here and
  // its name ends up as PS4, as does a misspelt one.
  for (int32_t i = 0; i <= static_cast<int32_t>(ConsoleType::GGP); ++i) {
    if (ConsoleTypeName(static_cast<ConsoleType>(i)) == name) return static_cast<ConsoleType>(i);
  }
  return ConsoleType::PS4;
}

// A message given as a text id ("textId") or as the text itself ("message").
std::string Message(const JSONPtr& args) {
  // Id 0 stands for "no id": a missing textId and an explicit 0 both lead to "message", which is
  // empty when that is missing too.
  const int32_t id = Number(args, "textId", 0);
  return id ? wizard::Localized(id) : Text(args, "message");
}

std::vector<ConsoleServer> SampleConsoles() {
  // The vector's size drives the loop below, so each of the three arrays needs at least this many
  // entries.
  std::vector<ConsoleServer> consoles(3);
  const char* names[] = {"Living room", "Kids' room", "Studio"};
  const char* titles[] = {"KXPA22001", "KXPA19001", "KXZZ99001"};
  const ConsoleType types[] = {ConsoleType::PS4, ConsoleType::X1, ConsoleType::NX};
  for (size_t i = 0; i < consoles.size(); ++i) {
    consoles[i].DisplayName = names[i];
    consoles[i].TitleId = titles[i];
    consoles[i].Platform = types[i];
    // The index keeps the samples apart: their host numbers are 20, 21 and 22.
    consoles[i].PairingUrl = "http://192.168.1." + std::to_string(20 + i) + ":8080";
  }
  return consoles;
}

// "Running", "Pass", "Fail" or "NotApplicable".
int32_t VerdictNamed(const std::string& name) {
  for (int32_t i = 0; i <= static_cast<int32_t>(NetworkSelfTest::Verdict::NotApplicable); ++i) {
    if (name == NetworkSelfTest::VerdictName(static_cast<NetworkSelfTest::Verdict>(i))) return i;
  }
  // An unknown name gives 0, the value that the selfTest page also fills in for checks under way.
  return 0;
}

// Types the sample's digits once the keypad has started (its start clears
// the code), as the player's taps would.
class KeypadTyping : public Component {
 public:
  std::string digits;

  // Reports work due at once while digits are waiting and none at all afterwards, so an emptied
  // component asks for no more frames.
  double IdleSeconds() const override { return digits.empty() ? std::numeric_limits<double>::infinity() : 0.0; }

 protected:
  void Update() override {
    auto* keypad = GetComponent<PairingContent>();
    // The exchange empties the member before the first digit is entered, so the sample is typed
    // once and later updates loop over nothing.
    for (char digit : std::exchange(digits, {})) {
      // Characters other than digits are skipped: "12-34" enters 1, 2, 3, 4.
      if (keypad && digit >= '0' && digit <= '9') keypad->NumberAdd(digit - '0');
    }
  }
};

using Builder = std::function<UiScreen*(UiBuilder&, const JSONPtr&)>;

const std::map<std::string, Builder>& Builders() {
  // Built on the first call and shared by later ones, which lets ShowWizardPage compare iterators
  // from two separate calls.
  static const std::map<std::string, Builder> builders = {
      {"platforms", [](UiBuilder& b, const JSONPtr&) { return b.BuildSelectYourPlatformScreen(); }},
      {"gameVersions", [](UiBuilder& b, const JSONPtr&) { return b.BuildSelectYourGameVersionScreen(); }},
      {"consoles", [](UiBuilder& b, const JSONPtr&) { return b.BuildSelectYourConsoleScreen(SampleConsoles()); }},
      {"pressA",
       [](UiBuilder& b, const JSONPtr& a) { return b.BuildPressAScreen(Number(a, "gameVersion", 2022), Platform(a)); }},
      {"sameNetwork", [](UiBuilder& b, const JSONPtr& a) { return b.BuildSameNetworkScreen(Platform(a)); }},
      {"networkAbout", [](UiBuilder& b, const JSONPtr& a) { return b.BuildNetworkAboutScreen(Platform(a)); }},
      {"online", [](UiBuilder& b, const JSONPtr& a) { return b.BuildNintendoOnlineScreen(Platform(a)); }},
      {"fail", [](UiBuilder& b, const JSONPtr&) { return b.BuildFailScreen(); }},
      {"wizardError", [](UiBuilder& b, const JSONPtr& a) { return b.BuildWizardErrorScreen(Message(a)); }},
      {"wifi", [](UiBuilder& b, const JSONPtr&) { return b.BuildWifiPopup(); }},
      {"errorPopup", [](UiBuilder& b, const JSONPtr& a) { return b.BuildErrorPopup(Message(a)); }},
      {"errorQuestion",
       [](UiBuilder& b, const JSONPtr& a) { return b.BuildErrorPopup(Message(a), [](bool) {}); }},
      {"profile", [](UiBuilder& b, const JSONPtr& a) { return b.BuildProfileScreen(Message(a), true); }},
      {"keypad",
       [](UiBuilder& b, const JSONPtr& a) {
         UiScreen* screen = b.BuildPairingContent();
         // The component goes on the screen's own element because it looks for PairingContent
         // through its own GetComponent.
         if (screen) screen->element()->AddComponent<KeypadTyping>()->digits = Text(a, "typed");
         return screen;
       }},
      {"pairingError",
       [](UiBuilder& b, const JSONPtr& a) {
         // The code is lent to the manager just for the build: it has to be set before
         // BuildErrorPairing runs and is reset right after, so the sample does not linger for
         // later pages.
         if (ConnectionManager::Instance) ConnectionManager::Instance->SetPairingCode(Text(a, "code", "424242"));
         UiScreen* screen = b.BuildErrorPairing(Number(a, "gameVersion", 2022));
         if (ConnectionManager::Instance) ConnectionManager::Instance->ResetPairingCode();
         return screen;
       }},
      {"selfTest",
       [](UiBuilder& b, const JSONPtr& a) {
         std::vector<int32_t> verdicts;
         if (a && a->HasField("verdicts")) {
           // Each array element adds one entry, even a null one, so the verdicts after it keep
           // their positions.
           for (const JSONPtr& v : a->GetFieldAsArray("verdicts")) verdicts.push_back(VerdictNamed(v ? v->AsString() : ""));
         }
         // Without verdicts the page shows its checks under way.
         if (verdicts.empty()) verdicts.assign(5, 0);
         return b.BuildNetworkSelfTestScreen(verdicts);
       }},
  };
  return builders;
}

}  // namespace

bool ShowWizardPage(UiManager& ui, const JSONPtr& args) {
  const std::string name = Text(args, "screen");
  const auto found = Builders().find(name);
  if (found == Builders().end() || !UiBuilder::Instance) {
    log::Error("Gallery: no wizard screen \"" + name + "\"");
    return false;
  }
  UiScreen* screen = found->second(*UiBuilder::Instance, args);
  // A builder that returns no screen is reported through the result alone, without a log line.
  if (!screen) return false;
  ui.DisplayAppPopupScreen(screen, 0, true);
  return true;
}

}  // namespace kx::shell
