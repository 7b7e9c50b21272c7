// The readers and command builders of the interface messages.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "network/protocol/item_action.h"
#include "network/protocol/json_parse_helper.h"

namespace kx {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;
using H = JSONParseHelper;

// Checks the static helpers that read the console's interface messages and build the phone's
// commands. Documents come from short texts through J, go into a helper, and are compared as plain
// values or, through S, as exact text. Two kinds of bad input are kept apart: many missing or
// mistyped members give a default such as false, 0, null or an empty list, while a broken
// structure inside rows or actions, or a position outside the array, throws. J marks unparsable
// text as a test failure but still returns the null pointer, so the calling test runs on.
JSONPtr J(const std::string& text) {
  JSONPtr json = JSON::Parse(text);
  EXPECT_TRUE(json) << text;
  return json;
}

// Null becomes the word none, so a missing document shows up as a readable mismatch and Stringify
// is not called on it.
std::string S(const JSONPtr& json) { return json ? JSON::Stringify(json) : "none"; }

TEST(JSONParseHelperTest, CommandsAreWrittenCompactWithTheClassFirstAndWholeNumbers) {
  EXPECT_EQ(S(H::GetChangeRowCommand(3)), R"({"root":{"__class":"ChangeRow_PhoneCommandData","rowIndex":3}})");
  EXPECT_EQ(S(H::GetChangeItemCommand(1, 4)),
            R"({"root":{"__class":"ChangeItem_PhoneCommandData","rowIndex":1,"itemIndex":4}})");
  EXPECT_EQ(S(H::GetChangeActionCommand(1, 4, 2)),
            R"({"root":{"__class":"ChangeAction_PhoneCommandData","rowIndex":1,"itemIndex":4,"actionIndex":2}})");
  // The -1 goes out as it came: the builder does not check indices against a range.
  EXPECT_EQ(S(H::GetValidateActionCommand(0, -1, 7)),
            R"({"root":{"__class":"ValidateAction_PhoneCommandData","rowIndex":0,"itemIndex":-1,"actionIndex":7}})");
  // The writer escapes the slash as well as the quotes. JSON permits a plain slash too, but the
  // comparison is on the exact text, so a writer that left it plain would fail here.
  EXPECT_EQ(S(H::GetSubmitKeyboardCommand("a/b \"c\"")),
            R"({"root":{"__class":"KX_SubmitKeyboard_PhoneCommandData","keyboardOutput":"a\/b \"c\""}})");
  EXPECT_EQ(S(H::GetCancelKeyboardCommand()), R"({"root":{"__class":"KX_CancelKeyboard_PhoneCommandData"}})");
}

TEST(JSONParseHelperTest, GetChangeActionCommandRewritesTheClassOfACopyInPlace) {
  JSONPtr command = J(R"({"root":{"__class":"ValidateAction_PhoneCommandData","rowIndex":1,"itemIndex":2,"actionIndex":0}})");
  JSONPtr changed = H::GetChangeActionCommand(command);
  EXPECT_EQ(S(changed),
            R"({"root":{"__class":"ChangeAction_PhoneCommandData","rowIndex":1,"itemIndex":2,"actionIndex":0}})");
  // The document passed in keeps its class, so a caller can still use the validate command after
  // deriving the change command from it.
  EXPECT_EQ(H::GetRootClass(command), "ValidateAction_PhoneCommandData");
  EXPECT_EQ(H::GetRootClass(changed), "ChangeAction_PhoneCommandData");
  // Without a root there is nothing to rewrite; no value stays no value.
  EXPECT_EQ(S(H::GetChangeActionCommand(J(R"({"__class":"X"})"))), R"({"__class":"X"})");
  EXPECT_EQ(H::GetChangeActionCommand(nullptr), nullptr);
  // A root that is not an object is treated like a missing one and the document comes back with
  // the same text.
  EXPECT_EQ(S(H::GetChangeActionCommand(J(R"({"root":5})"))), R"({"root":5})");
}

TEST(JSONParseHelperTest, GetRootClassOfAnythingElseIsEmpty) {
  // In order: a root without a class, a class outside root, an array at the top, and a root that
  // is an array.
  for (const char* text : {R"({"root":{}})", R"({"__class":"X"})", R"([1])", R"({"root":[]})"}) {
    EXPECT_EQ(H::GetRootClass(J(text)), "") << text;
  }
  EXPECT_EQ(H::GetRootClass(nullptr), "");
}

TEST(JSONParseHelperTest, FillActionsCommandFillsOnlyPresentEmptyCommands) {
  // The three actions show the three states of command: present but empty, absent, and already
  // filled. The first alone is rewritten.
  JSONPtr item = J(R"({"actions":[{"__class":"A","title":"a","command":""},{"__class":"B","title":"b"},)"
                   R"({"__class":"C","title":"c","command":"{\"root\":{\"__class\":\"Keep\"}}"}]})");
  H::FillActionsCommand(item, 1, 4);
  const auto& actions = item->GetField("actions")->Elements();
  // rowIndex and itemIndex are the arguments of the call, while actionIndex is the action's
  // position in the array. The command is stored as JSON text, not as a nested object.
  EXPECT_EQ(actions[0]->GetFieldAsString("command"),
            R"({"root":{"__class":"ValidateAction_PhoneCommandData","rowIndex":1,"itemIndex":4,"actionIndex":0}})");
  EXPECT_FALSE(actions[1]->HasField("command"));
  EXPECT_EQ(actions[2]->GetFieldAsString("command"), R"({"root":{"__class":"Keep"}})");

  // The third position gets its own index.
  JSONPtr third = J(R"({"actions":[{"command":"x"},{"command":"y"},{"command":""}]})");
  H::FillActionsCommand(third, 0, 0);
  EXPECT_EQ(H::GetRootClass(H::GetActionCommand(third, 2)), "ValidateAction_PhoneCommandData");
  // The index counts positions in the array, not the commands filled: x and y are left alone, yet
  // the third action gets 2 and not 0.
  EXPECT_EQ(H::GetActionCommand(third, 2)->GetField("root")->GetFieldAsNumber("actionIndex"), 2);

  H::FillActionsCommand(J(R"({"actions":{}})"), 0, 0);  // not an array: nothing to do
  H::FillActionsCommand(nullptr, 0, 0);
}

TEST(JSONParseHelperTest, HasVisibleActionsNeedsATitleAndTheCarouselsWord) {
  // The cases take the two conditions apart: the flag without a title, a title with the flag
  // false, and a title with no flag. In the fourth the one title sits in the second item, so the
  // search has to go on past the first.
  struct Case {
    const char* carousel;
    bool expected;
  } cases[] = {
      {R"({"hasVisibleActions":true,"rows":[{"items":[{"actions":[{"title":""},{"title":""}]}]}]})", false},
      {R"({"hasVisibleActions":false,"rows":[{"items":[{"actions":[{"title":"Play"}]}]}]})", false},
      {R"({"rows":[{"items":[{"actions":[{"title":"Play"}]}]}]})", false},
      {R"({"hasVisibleActions":true,"rows":[{"items":[{"actions":[{"title":""}]},{"actions":[{"title":"Go"}]}]}]})",
       true},
      {R"({"hasVisibleActions":true,"rows":[{"items":[{"title":"no actions"}]}]})", false},
      {R"({"hasVisibleActions":true})", false},
      {R"({"hasVisibleActions":true,"rows":[]})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(H::HasVisibleActions(J(c.carousel)), c.expected) << c.carousel;
  EXPECT_FALSE(H::HasVisibleActions(nullptr));
  // A row without items throws, unlike an item without actions or a carousel without rows, which
  // answer false. The flag is true here, so the rows do get looked at.
  EXPECT_THROW(H::HasVisibleActions(J(R"({"hasVisibleActions":true,"rows":[{"title":"no items"}]})")),
               std::out_of_range);
}

TEST(JSONParseHelperTest, ActionsAreReadWithTheirCommandsAndMarkersRemoved) {
  // The command is JSON text inside JSON, hence the doubled escapes; GetActions parses it into a
  // document of its own.
  JSONPtr item = J(R"({"actions":[)"
                   R"({"__class":"KX_Action","title":"[C:FF0000] Play [icon:GEN-VALIDATE] now",)"
                   R"("command":"{\"root\":{\"__class\":\"Play\"}}","isChangingSetup":true},)"
                   R"({"__class":"KX_Other","title":"Info","command":"not json"}]})");
  std::vector<ItemAction> actions = H::GetActions(item);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].factoryClass, "KX_Action");
  // Both bracketed markers go, and so do the blanks they leave behind: the one in front of Play
  // and the doubled one before now.
  EXPECT_EQ(actions[0].title, "Play now");
  EXPECT_EQ(S(actions[0].command), R"({"root":{"__class":"Play"}})");
  EXPECT_TRUE(actions[0].isChangingSetup);
  // Text that cannot be parsed costs the action its command but not its place in the list, so a
  // user of ItemAction must expect a null command.
  EXPECT_EQ(actions[1].command, nullptr);
  EXPECT_FALSE(actions[1].isChangingSetup);

  EXPECT_TRUE(H::GetActions(J(R"({"title":"no actions"})")).empty());
  EXPECT_TRUE(H::GetActions(nullptr).empty());
  // Class and title are required. If either is missing the whole read throws; the action is not
  // skipped.
  EXPECT_THROW(H::GetActions(J(R"({"actions":[{"title":"no class"}]})")), std::out_of_range);
  EXPECT_THROW(H::GetActions(J(R"({"actions":[{"__class":"no title"}]})")), std::out_of_range);
  // An element that is not an object throws as well. The check names logic_error, the base class
  // of out_of_range, so it is looser than the two before it.
  EXPECT_THROW(H::GetActions(J(R"({"actions":[3]})")), std::logic_error);
}

TEST(JSONParseHelperTest, ActionCommandsByPosition) {
  JSONPtr item = J(R"({"actions":[{"command":"{\"root\":{\"__class\":\"First\"}}"},{"command":""},{}]})");
  EXPECT_EQ(H::GetRootClass(H::GetDefaultActionCommand(item)), "First");
  // An empty command and a missing one both give null, while a position outside the array throws.
  // A caller can thus tell "nothing to send" from a bad index.
  EXPECT_EQ(H::GetActionCommand(item, 1), nullptr);
  EXPECT_EQ(H::GetActionCommand(item, 2), nullptr);
  EXPECT_THROW(H::GetActionCommand(item, 3), std::out_of_range);
  EXPECT_THROW(H::GetActionCommand(item, -1), std::out_of_range);
  // The default action is the one at position 0, which an empty array does not have.
  EXPECT_THROW(H::GetDefaultActionCommand(J(R"({"actions":[]})")), std::out_of_range);
  // Here actions is no array at all, and that gives null where the empty array threw.
  EXPECT_EQ(H::GetDefaultActionCommand(J(R"({"actions":"none"})")), nullptr);
  // The one-argument form takes the action itself. Its command names the member a twice, which the
  // parser refuses, so the result is the same null as for unreadable text.
  EXPECT_EQ(H::GetActionCommand(J(R"({"command":"{\"root\":{\"__class\":\"Dup\",\"a\":1,\"a\":2}}"})")), nullptr);
}

TEST(JSONParseHelperTest, InterfaceReadersGiveTheirDefaults) {
  JSONPtr ui = J(R"({"__class":"KX_PhoneUiSetupData","isPopup":true,"setupData":{"__class":"KX_PhoneUiData"},)"
                 R"("disabledSetup":{"__class":"KX_SimplePhoneUiData"},)"
                 R"("inputSetup":{"isEnabled":true,"applyOnPopup":true,"carouselPosSetup":{"rowIndex":2,"itemIndex":3.7}}})");
  EXPECT_TRUE(H::IsUI(ui));
  EXPECT_TRUE(H::IsPopup(ui));
  // The top level has no isEnabled; the answer comes from inside inputSetup. ApplyOnPopup and the
  // preselection readers are handed the inputSetup document instead.
  EXPECT_TRUE(H::IsEnabled(ui));
  JSONPtr input = H::GetInputSetup(ui);
  EXPECT_TRUE(H::ApplyOnPopup(input));
  EXPECT_EQ(H::GetPreselectedRow(input), 2);
  // A fraction is cut, not rounded: 3.7 gives 3. The missing actionIndex on the next line gives 0.
  EXPECT_EQ(H::GetPreselectedItem(input), 3);
  EXPECT_EQ(H::GetPreselectedAction(input), 0);
  EXPECT_EQ(H::GetSetupData(ui)->GetFieldAsString("__class"), "KX_PhoneUiData");
  EXPECT_EQ(H::GetDisabledSetup(ui)->GetFieldAsString("__class"), "KX_SimplePhoneUiData");

  // One extra letter at the end is enough to fail IsUI, so the whole class name counts. The text
  // "true" is not a boolean and reads as false.
  JSONPtr bare = J(R"({"__class":"KX_PhoneUiSetupDataX","isPopup":"true"})");
  EXPECT_FALSE(H::IsUI(bare));
  EXPECT_FALSE(H::IsUI(J(R"({"isPopup":true})")));
  EXPECT_FALSE(H::IsPopup(bare));
  EXPECT_FALSE(H::IsEnabled(bare));
  EXPECT_EQ(H::GetInputSetup(bare), nullptr);
  EXPECT_EQ(H::GetSetupData(bare), nullptr);
  EXPECT_EQ(H::GetPreselectedRow(nullptr), 0);
  EXPECT_EQ(H::GetPreselectedRow(J(R"({"carouselPosSetup":7})")), 0);
  EXPECT_FALSE(H::IsEnabled(J("[1,2]")));
  EXPECT_FALSE(H::ShowOnScreen(nullptr));
  EXPECT_TRUE(H::ShowOnScreen(J(R"({"showOnScreen":true})")));
}

TEST(JSONParseHelperTest, LobbyReaders) {
  JSONPtr lobby = J(R"({"coaches":[{"image":"a"},{"image":"b"}],"startButton":{"isEnabled":true}})");
  auto coaches = H::GetCoaches(lobby);
  ASSERT_TRUE(coaches);
  EXPECT_EQ(coaches->size(), 2u);
  EXPECT_TRUE(H::GetStartButton(lobby)->GetFieldAsBool("isEnabled"));
  // An object in place of the array gives no list, so the result has to be tested before it is
  // used.
  EXPECT_FALSE(H::GetCoaches(J(R"({"coaches":{}})")));
  EXPECT_FALSE(H::GetCoaches(nullptr));
  EXPECT_EQ(H::GetStartButton(J("{}")), nullptr);
}

TEST(JSONParseHelperTest, AccelerometerCommandTexts) {
  EXPECT_TRUE(H::IsEnableAccelerometer(R"({"__class":"KX_EnableAccelValuesSending_ConsoleCommandData"})"));
  EXPECT_FALSE(H::IsEnableAccelerometer(R"({"__class":"KX_DisableAccelValuesSending_ConsoleCommandData"})"));
  EXPECT_TRUE(H::IsDisableAccelerometer(R"({"__class":"KX_DisableAccelValuesSending_ConsoleCommandData"})"));
  // These two readers take raw text, so they have to cope with input that does not parse. Empty
  // text, broken JSON, an array, a number as class and a repeated member are answered with false
  // by both, without an exception.
  for (const char* text : {"", "not json", "[]", R"({"__class":1})", R"({"a":1,"a":2})"}) {
    EXPECT_FALSE(H::IsEnableAccelerometer(text)) << text;
    EXPECT_FALSE(H::IsDisableAccelerometer(text)) << text;
  }
}

}  // namespace
}  // namespace kx
