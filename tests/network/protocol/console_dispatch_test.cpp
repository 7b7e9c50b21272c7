// Each class the console sends, fed to a live session, and what it raises.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/core/pref_keys.h"
#include "network/protocol/console_dispatch.h"
#include "network/protocol/console_dispatch_rows.h"
#include "network/protocol/profile_prefs.h"
#include "network/session/session_test_support.h"

namespace kx {
namespace {

using testing::SessionTest;
using Strings = std::vector<std::string>;

using testing::Row;
using testing::Rows;

// Feeds console messages to a session as text and checks the events it raises, the log lines it
// writes and the preferences it stores. The tests that use the link go one way: Connect starts an
// attempt, ReceiveText hands a message over, Step lets the session handle it, and the results are
// compared. The shared table supplies the routine cases, and a separate test holds it against the
// dispatcher's own list of classes. The rest cover what a table row cannot say: unknown classes,
// late listeners, and the order of storing and raising.
std::string ClassOfRow(const Row& row) { return LightJSON::JSON::Parse(row.message)->GetFieldAsString("__class"); }

TEST_F(SessionTest, EachConsoleClassRaisesItsEventWithItsArguments) {
  Connect();
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.message);
    // One session takes the whole table in a single attempt, so without this a row would also be
    // judged by the lines of the rows before it.
    events().Clear();
    link().ReceiveText(row.message);
    Step();
    Strings expected;
    for (std::string line : row.raised) {
      size_t same = line.find("(same)");
      // Six is the length of "(same)" with its brackets, which are put back around the message
      // text.
      if (same != std::string::npos) line.replace(same, 6, "(" + row.message + ")");
      expected.push_back(line);
    }
    EXPECT_EQ(events().lines(), expected);
  }
  // Checked once after the loop, because sent texts and state carry over from row to row: no row
  // may cause a reply or move the attempt past Connecting.
  EXPECT_TRUE(link().sent.empty());
  EXPECT_EQ(session().connectionState(), ConnectionState::Connecting);
}

TEST(ConsoleDispatchTable, EveryHandledClassIsCoveredHereOrByTheHandshakeTests) {
  // These have no row because they answer the console or end the session, which the checks after
  // the table loop do not allow.
  std::set<std::string> covered = {"KX_PhoneDataCmdHandshakeContinue", "KX_PhoneDataCmdSyncEnd",
                                   "KX2015_NotPhoneScoring"};
  for (const Row& row : Rows()) covered.insert(ClassOfRow(row));
  for (std::string_view handled : HandledConsoleMessageClasses()) {
    EXPECT_TRUE(covered.count(std::string(handled))) << handled;
  }
  // The loop finds a handled class without a row; equal sizes then rule out the reverse, a row for
  // a class that is no longer handled. Several rows for one class count once, since covered is a
  // set.
  EXPECT_EQ(covered.size(), HandledConsoleMessageClasses().size());
}

// The class must match exactly and sit at the top level. Other letter case, a trailing blank, a
// number as class, or a class under root or inside an array leaves the message unhandled.
TEST_F(SessionTest, MessagesWithoutAKnownClassAreIgnored) {
  Connect();
  for (std::string text : {
           R"({"soundIndex":3})",
           R"({"__class":"kx_playsound_consolecommanddata","soundIndex":3})",
           R"({"__class":"KX_PlaySound_ConsoleCommandData ","soundIndex":3})",
           R"({"__class":12,"soundIndex":3})",
           R"({"__class":null})",
           R"({"__class":"KX_Unheard_Of"})",
           R"({"root":{"__class":"KX_PlaySound_ConsoleCommandData"}})",
           R"([{"__class":"KX_PlaySound_ConsoleCommandData"}])",
           R"("KX_PlaySound_ConsoleCommandData")",
           "42",
           "null",
       }) {
    SCOPED_TRACE(text);
    link().ReceiveText(text);
  }
  Step();
  EXPECT_TRUE(events().lines().empty());
  EXPECT_EQ(session().connectionState(), ConnectionState::Connecting);
  EXPECT_TRUE(log_.Contains(R"(Message of unknown class ignored: "KX_Unheard_Of")"));
  EXPECT_TRUE(log_.Contains("Type Message ignored: not an object"));
}

TEST_F(SessionTest, TheAccelerometerCommandsAreLoggedOnlyWhenSomeoneListens) {
  // Dropping the recorder takes its subscriptions away, so the first command meets an event
  // without listeners.
  events_.reset();
  Connect();
  link().ReceiveText(R"({"__class":"KX_EnableAccelValuesSending_ConsoleCommandData"})");
  Step();
  EXPECT_FALSE(log_.Contains("Should Enable accelerometer!"));
  int started = 0;
  auto sub = session().OnShouldStartAccelerometer.Subscribe([&] { ++started; });
  auto stop = session().OnShouldStopAccelerometer.Subscribe([] {});
  link().ReceiveText(R"({"__class":"KX_EnableAccelValuesSending_ConsoleCommandData"})");
  link().ReceiveText(R"({"__class":"KX_DisableAccelValuesSending_ConsoleCommandData"})");
  Step();
  // The first enable command came before the subscription and is not replayed, so the count is 1
  // and not 2.
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(log_.Has(log::Level::Info, "Should Enable accelerometer!"));
  EXPECT_TRUE(log_.Has(log::Level::Info, "Should Disable accelerometer!"));
}

TEST_F(SessionTest, TheProfileIsCopiedIntoThePreferencesBeforeItsEvent) {
  Connect();
  platform::PlayerPrefs& prefs = platform::PlayerPrefs::Instance();
  std::string nameWhenRaised;
  // Reading the preference inside the handler pins the order: if the event came before the copy,
  // this would catch "unset" instead of "Ana".
  auto sub = session().OnProfileMessageReceived.Subscribe(
      [&](const LightJSON::JSONPtr&) { nameWhenRaised = prefs.GetString(PrefKeys::Name, "unset"); });
  link().ReceiveText(R"({"__class":"KX_ProfilePhoneUiData","name":"Ana","color":[0.5,0.25,1,0.75],)"
                     R"("image":"https://cdn/avatar.png","aliasName":"Dancing Queen","aliasColor":[1,0,0,1,9],)"
                     R"("portraitBorderFront":"gold","portraitBorderBack":"silver","avatarSpecialEffect":"sparkle",)"
                     R"("showOnScreen":true,"additionalMessage":"hi","showConfirmButton":true})");
  Step();
  EXPECT_EQ(nameWhenRaised, "Ana");
  EXPECT_EQ(prefs.GetFloat(PrefKeys::Red), 0.5f);
  EXPECT_EQ(prefs.GetFloat(PrefKeys::Green), 0.25f);
  EXPECT_EQ(prefs.GetFloat(PrefKeys::Blue), 1.0f);
  EXPECT_EQ(prefs.GetFloat(protocol::kAlphaKey), 0.75f);
  EXPECT_EQ(prefs.GetString(PrefKeys::AvatarUrl), "https://cdn/avatar.png");
  EXPECT_EQ(prefs.GetString(PrefKeys::AliasName), "Dancing Queen");
  EXPECT_EQ(prefs.GetFloat(PrefKeys::RedAlias), 1.0f);
  // aliasColor has five numbers here. The fourth is the alpha, and the surplus 9 does not spoil
  // the colour.
  EXPECT_EQ(prefs.GetFloat(protocol::kAlphaAliasKey), 1.0f);
  EXPECT_EQ(prefs.GetString(PrefKeys::PortraitBorderFront), "gold");
  EXPECT_EQ(prefs.GetString(PrefKeys::PortraitBorderBack), "silver");
  EXPECT_EQ(prefs.GetString(PrefKeys::AvatarSpecialEffect), "sparkle");
  EXPECT_FALSE(prefs.HasKey("showOnScreen"));

  // A later profile with short or missing colours keeps the stored colours
  // and empties the missing texts.
  link().ReceiveText(R"({"__class":"KX_ProfilePhoneUiData","color":[0,0,0],"aliasColor":"red"})");
  Step();
  // The fallback "unset" tells the two cases apart: the key still exists and holds an empty text.
  EXPECT_EQ(prefs.GetString(PrefKeys::Name, "unset"), "");
  EXPECT_EQ(prefs.GetString(PrefKeys::AvatarUrl, "unset"), "");
  // Three numbers are too few for a colour, so the new red of 0 is not taken and 0.5 stays.
  EXPECT_EQ(prefs.GetFloat(PrefKeys::Red), 0.5f);
  EXPECT_EQ(prefs.GetFloat(protocol::kAlphaAliasKey), 1.0f);
}

TEST_F(SessionTest, ProfileSetupMessageReceivedCopiesOnlyAProfile) {
  platform::PlayerPrefs& prefs = platform::PlayerPrefs::Instance();
  // The message does carry a name, so its class alone keeps it out of the preferences. The event
  // is raised all the same.
  session().ProfileSetupMessageReceived(testing::Json(R"({"__class":"KX_PhoneUiSetupData","name":"Bo"})"));
  EXPECT_FALSE(prefs.HasKey(PrefKeys::Name));
  EXPECT_EQ(events().Count("OnProfileMessageReceived"), 1u);
  session().ProfileSetupMessageReceived(nullptr);
  EXPECT_EQ(events().Count("OnProfileMessageReceived"), 2u);
}

}  // namespace
}  // namespace kx
