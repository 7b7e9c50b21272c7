/*
 * Tests the settings screen as its builder makes it, from the switches and action rows to the
 * developer tools. Build() creates the screen, finds its controller and shows it in the popup
 * layer. Tests then pick rows by position, tap them, step some frames and check the preferences,
 * popups, toasts and requests to the system. Hooks and subscriptions catch what leaves the screen;
 * the hooks are static, so the fixture clears them after each test. The last two tests cover the
 * server override and the survey address without building a screen.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/audio/audio_manager.h"
#include "app/core/player_prefs_bool.h"
#include "app/core/pref_keys.h"
#include "app/settings/debug_environment_screen.h"
#include "app/settings/debug_online_server.h"
#include "app/settings/settings_controller.h"
#include "app/settings/settings_hooks.h"
#include "app/settings/settings_links.h"
#include "app/settings/settings_screen_builder.h"
#include "localization/localization_manager.h"
#include "media/media_components.h"
#include "media/news/news_popup.h"
#include "media/video/video_widget.h"
#include "notifications/toast.h"
#include "online/mobile_toolkit/crvmobile_toolkit.h"
#include "platform/device/network_reachability.h"
#include "platform/device/system_requests.h"
#include "platform/ui/widgets/input_field.h"
#include "ui/components/generic_button.h"
#include "ui/components/interface_components.h"
#include "ui/components/toggle_item.h"
#include "ui/ui_manager_fixture.h"

namespace kx {
namespace {

using ::testing::ElementsAre;

class SettingsScreenTest : public testing::UiManagerTest {
 protected:
  SettingsScreenTest() {
    // Templates keep the types they were read with: register once.
    static const bool registered = [] {
      // The initializer of a static runs once per process, while this constructor runs for every
      // test.
      RegisterInterfaceComponents(ui::TemplateLibrary::Default().registry());
      RegisterSettingsComponents(ui::TemplateLibrary::Default().registry());
      RegisterMediaComponents(ui::TemplateLibrary::Default().registry());
      return true;
    }();
    (void)registered;
    audio = engine.CreateElement("Audio")->AddComponent<AudioManager>();
    engine.CreateElement("Localization")->AddComponent<LocalizationManager>();
    Make();
    // Each request is kept as its kind, a space and its detail, for example "OpenExternalAddress "
    // followed by the address.
    requests = platform::SystemRequests::OnRequest().Subscribe(
        [this](const platform::SystemRequest& r) { opened.push_back(r.kind + " " + r.detail); });
  }
  ~SettingsScreenTest() override {
    // All of this is static state: a debug switch, hook or token left by one test would reach the
    // next.
    SettingsScreenBuilder::debugBuild = build::KX_DEBUG_BUILD;
    SettingsHooks::BuildWifiPopup = nullptr;
    SettingsHooks::NewWizardScreen = nullptr;
    CrvmobileToolkit::ResetInstance();
  }

  // `debug` goes into a static switch before the builder runs, because the rows are chosen while
  // building. If no screen comes back, a failure is recorded and `controller` keeps its old value,
  // so callers should not go on to use it. Building again replaces `controller`, and the helpers
  // below then read the new screen.
  UiScreen* Build(bool fromGame, bool debug = false) {
    SettingsScreenBuilder::debugBuild = debug;
    SettingsScreenBuilder builder;
    UiScreen* screen = builder.BuildSettingsScreen(fromGame);
    if (!screen) {
      ADD_FAILURE() << "no settings screen";
      return nullptr;
    }
    controller = screen->element()->GetComponent<SettingsController>();
    manager->DisplayAppPopupScreen(screen, 0, true);
    Frames(3);
    return screen;
  }
  std::vector<ToggleItem*> Toggles() const {
    return controller->containerToggle->GetComponentsInChildren<ToggleItem>(true);
  }
  // Tests address these rows by position: 1 opens the legal page, 3 is the feedback row, and 4
  // onwards exist in debug builds. Without a scroll list the result is empty.
  std::vector<Element*> ActionRows() const {
    std::vector<Element*> rows;
    Element* list = controller->scrollrect ? controller->scrollrect->content->element() : nullptr;
    if (list) rows = list->children();
    return rows;
  }
  // The row itself must carry a ui::Button, as the lookup is not checked for null.
  static void Tap(Element* row) { row->GetComponent<ui::Button>()->Press(); }

  AudioManager* audio = nullptr;
  SettingsController* controller = nullptr;
  std::vector<std::string> opened;
  // Declared after `opened`, so the subscription ends before the list that its handler fills.
  Subscription requests;
};

TEST_F(SettingsScreenTest, FromAGameOnlyTheThreeSwitches) {
  // Debug is on as well, which shows that the developer tools stay away too when the player comes
  // from a game.
  Build(true, true);
  std::vector<int32_t> labels;
  for (ToggleItem* t : Toggles()) labels.push_back(t->toggleText->locId);
  EXPECT_THAT(labels, ElementsAre(15154, 15155, 15156));
  EXPECT_FALSE(controller->containerButtons->activeSelf());
  // The button container is not just hidden: no buttons were made in it.
  EXPECT_TRUE(controller->containerButtons->GetComponentsInChildren<GenericButton>(true).empty());
}

TEST_F(SettingsScreenTest, FromTheLandingTheFourActionsFollowTheSwitches) {
  Build(false);
  EXPECT_EQ(Toggles().size(), 3u);
  std::vector<int32_t> labels;
  for (Element* row : ActionRows()) labels.push_back(row->GetComponent<GenericButton>()->localizedText->locId);
  EXPECT_THAT(labels, ElementsAre(20001956, 13125, 13862, 13880));
}

// The outline follows the list's scroll bar, which the list shows and hides
// itself in its own frames; between frames the controller asks for one only
// while the two differ, and the frames it asks for are enough.
TEST_F(SettingsScreenTest, TheListOutlineAsksForFramesOnlyUntilItMatchesTheScrollBar) {
  // An infinite wait means that the controller wants no frame of its own accord.
  constexpr double kNever = std::numeric_limits<double>::infinity();
  Build(false);
  ASSERT_TRUE(controller->scrollBarVertical && controller->scrollViewOutline);
  // Lets the outline settle first, so that the frames asked for later come from the change below.
  Frames(2);
  EXPECT_EQ(controller->IdleSeconds(), kNever);
  Element* bar = controller->scrollBarVertical->element();
  // Flips whatever state the bar is in, so that it is sure to differ from the outline.
  bar->SetActive(!bar->activeSelf());
  EXPECT_EQ(controller->IdleSeconds(), 0);
  int frames = 0;
  // Steps while a frame is asked for, as an idle application would. The limit of five makes a
  // controller that never settles fail the test and not hang it.
  for (; frames < 5 && controller->IdleSeconds() == 0; ++frames) driver.Step();
  EXPECT_GE(frames, 1);
  // Compared with the bar as it is now, because the list may have set it back during these frames.
  EXPECT_EQ(controller->scrollViewOutline->enabled(), bar->ActiveInHierarchy());
  EXPECT_EQ(controller->IdleSeconds(), kNever);
}

TEST_F(SettingsScreenTest, DebugBuildsAddTheDeveloperTools) {
  Build(false, true);
  const auto rows = ActionRows();
  // The four ordinary actions plus five developer tools.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[4]->name(), "DebugLocaButton");
  EXPECT_EQ(rows[4]->GetComponentInChildren<ui::Text>()->text(), "String Id Display Off");
  Tap(rows[4]);
  EXPECT_EQ(rows[4]->GetComponentInChildren<ui::Text>()->text(), "String Id Display On");
  EXPECT_EQ(rows[5]->name(), "DebugEnvironmentButton");
  EXPECT_EQ(rows[6]->name(), "DebugNewsButton");
  Tap(rows[6]);
  // Gives the popup time to open before it is looked up as the current screen.
  Frames(30);
  auto* news = AppPopups()->CurrentScreen()->GetComponent<NewsPopup>();
  ASSERT_NE(news, nullptr);
  ASSERT_NE(news->videoWidget(), nullptr);
  EXPECT_EQ(news->videoWidget()->descriptor()->VideoUrl, build::KX_DEMO_VIDEO_URL);
  EXPECT_EQ(rows[7]->GetComponentInChildren<ui::Text>()->text(), "Delete crv ticket");

  // A token is stored first, or finding it empty after the tap would prove nothing.
  CrvmobileToolkit::instance().SaveAccessToken("ticket");
  Tap(rows[7]);
  EXPECT_EQ(CrvmobileToolkit::instance().GetAccessToken(), "");

  auto* proxy = rows[8]->GetComponent<ToggleItem>();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->toggleText->view()->text(), "Activate proxy?");
  auto& prefs = platform::PlayerPrefs::Instance();
  proxy->toggle->SetIsOn(true);
  // This switch stores the text "true" or "false", unlike the three main switches, which store 1
  // or 0.
  EXPECT_EQ(prefs.GetString(PrefKeys::ToggleProxySettings), "true");
  proxy->toggle->SetIsOn(false);
  EXPECT_EQ(prefs.GetString(PrefKeys::ToggleProxySettings), "false");
}

TEST_F(SettingsScreenTest, EachSwitchStoresItsPreferenceAcrossARestart) {
  Build(true);
  const auto toggles = Toggles();
  ASSERT_EQ(toggles.size(), 3u);
  // Vibration is on by default, the two others off.
  EXPECT_FALSE(toggles[0]->toggle->isOn());
  EXPECT_FALSE(toggles[1]->toggle->isOn());
  EXPECT_TRUE(toggles[2]->toggle->isOn());
  // Flipping each switch from its default gives on, on, off, so no value read later can be a
  // default in disguise.
  for (ToggleItem* t : toggles) t->toggle->SetIsOn(!t->toggle->isOn());

  platform::PlayerPrefs::ResetInstance();  // the next run reads the file
  EXPECT_TRUE(PlayerPrefsBool::GetBool(PrefKeys::MuteSound));
  EXPECT_EQ(platform::PlayerPrefs::Instance().GetInt(PrefKeys::InverseAxis), 1);
  // The default passed is true, so false can only come from the file.
  EXPECT_FALSE(PlayerPrefsBool::GetBool(PrefKeys::Vibration, true));
  Build(true);
  const auto again = Toggles();
  EXPECT_TRUE(again[0]->toggle->isOn());
  EXPECT_TRUE(again[1]->toggle->isOn());
  EXPECT_FALSE(again[2]->toggle->isOn());
}

TEST_F(SettingsScreenTest, FeedbackWithoutNetworkShowsTheWifiPopupAndDeletesTheToken) {
  // `offline` is declared before the slot that points to it, and so outlives it.
  platform::SimulatedNetworkReachability offline(platform::NetworkReachability::NotReachable);
  platform::ScopedFacility<platform::INetworkReachability> slot(&offline);
  std::vector<std::string> wizardScreens;
  SettingsHooks::NewWizardScreen = [&](const std::string& name) { wizardScreens.push_back(name); };
  // The popup is supplied by the hook, so the test can recognise it by name without the real one.
  SettingsHooks::BuildWifiPopup = [this]() { return StackedPopup("WifiPopup"); };
  CrvmobileToolkit::instance().SaveAccessToken("ticket");
  Build(false);
  Tap(ActionRows().at(3));
  Frames(30);
  EXPECT_EQ(AppPopups()->CurrentScreen()->Name, "WifiPopup");
  EXPECT_THAT(wizardScreens, ElementsAre("WifiPopup"));
  EXPECT_EQ(CrvmobileToolkit::instance().GetAccessToken(), "");
  // Without a network the tap must not open the survey.
  EXPECT_TRUE(opened.empty());
}

TEST_F(SettingsScreenTest, TermsOpenTheLegalPageATenthOfASecondAfterTheTap) {
  Build(false);
  Tap(ActionRows().at(1));
  // At 0.05 s nothing has opened yet; the next 0.1 s brings the total to 0.15 s, past the delay of
  // 0.1 s.
  Seconds(0.05);
  EXPECT_TRUE(opened.empty());
  Seconds(0.1);
  EXPECT_THAT(opened, ElementsAre("OpenExternalAddress " + SettingsLinks::LegalPage(LocalizationManager::Instance->GetTwoLanguageFromSystemLanguage())));
}

TEST_F(SettingsScreenTest, DebugEnvironmentFormStoresOrResetsTheOverrides) {
  std::vector<std::string> toasts;
  Subscription toastSub = Toast::OnShown().Subscribe([&](const std::string& t) { toasts.push_back(t); });
  auto& prefs = platform::PlayerPrefs::Instance();
  // One override is stored beforehand and the other is not, so the form must show one filled field
  // and one empty one.
  prefs.SetString(PrefKeys::DebugOnlineServer, "http://127.0.0.1:9/");
  Build(false, true);
  Tap(ActionRows().at(5));
  Frames(30);
  auto* form = manager->appPopupLayer()->element()->GetComponentInChildren<DebugEnvironmentScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->OnlineServerField->text(), "http://127.0.0.1:9/");
  EXPECT_EQ(form->BuildIdField->text(), "");
  form->BuildIdField->SetText("build-7");
  form->OnlineServerField->SetText("https://staging.example");
  form->element()->FindDeep("BtnOk")->GetComponent<ui::Button>()->Press();
  EXPECT_THAT(toasts, ElementsAre("Please restart the app to apply the changes"));
  // A new instance reads the file, so the values below were really saved and not just held in
  // memory.
  platform::PlayerPrefs::ResetInstance();
  EXPECT_EQ(platform::PlayerPrefs::Instance().GetString(PrefKeys::DebugBuildId), "build-7");
  EXPECT_EQ(platform::PlayerPrefs::Instance().GetString(PrefKeys::DebugOnlineServer), "https://staging.example");
  Frames(30);

  form->Reset();
  // Reset removes the keys altogether; an empty string left behind would still count as present.
  EXPECT_FALSE(platform::PlayerPrefs::Instance().HasKey(PrefKeys::DebugBuildId));
  EXPECT_FALSE(platform::PlayerPrefs::Instance().HasKey(PrefKeys::DebugOnlineServer));
}

TEST_F(SettingsScreenTest, TheStoredOnlineServerReplacesTheBaseUrlInDebugBuildsOnly) {
  struct Case {
    const char* stored;
    bool debug;
    const char* expected;
  };
  // The stored address is taken in debug builds when it is http or https with a proper host.
  // Another scheme, a space in the host, a missing host or an empty value leaves "PROD" in place.
  const Case cases[] = {
      {"", true, "PROD"},
      {"http://127.0.0.1:8000/", true, "http://127.0.0.1:8000/"},
      {"https://staging.example", false, "PROD"},
      {"ftp://x", true, "PROD"},
      {"http://bad host", true, "PROD"},
      {"https://", true, "PROD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    platform::PlayerPrefs::Instance().SetString(PrefKeys::DebugOnlineServer, c.stored);
    // Starts afresh for each case, because the call changes the string in place.
    std::string environment = "PROD";
    const bool replaced = ApplyDebugOnlineServer(environment, c.debug);
    EXPECT_EQ(replaced, environment != "PROD");
    EXPECT_EQ(environment, c.expected);
  }
}

TEST(SettingsLinksTest, TheSurveyCarriesTheProfileIdAsOneQueryValue) {
  // SurveyUrl() gives a reference to shared state, so the test writes through it and puts the old
  // value back at the end.
  const std::string saved = SettingsLinks::SurveyUrl();
  SettingsLinks::SurveyUrl() = "https://survey.example/s";
  EXPECT_EQ(SettingsLinks::FeedbackSurvey("ab-12"), "https://survey.example/s?ForelID=ab-12");
  SettingsLinks::SurveyUrl() = "https://survey.example/s?lang=fr";
  // This address already has a query, so the id is joined with "&" and not "?". The "&" and "="
  // inside the id become %26 and %3D; left as they are, they would split it into a second
  // parameter.
  EXPECT_EQ(SettingsLinks::FeedbackSurvey("a&b=c"), "https://survey.example/s?lang=fr&ForelID=a%26b%3Dc");
  SettingsLinks::SurveyUrl() = saved;
}

}  // namespace
}  // namespace kx
