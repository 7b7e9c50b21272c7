/*
 * Reads the game's interface messages and builds the command messages the phone answers with. Most
 * readers rest on the lenient functions of json_read, so a wrong shape falls through to a default
 * instead of an error. Commands travel inside actions as JSON text: FillActionsCommand writes that
 * text and GetActionCommand parses it back. Builders start from NewRootMessage, fill its root and
 * return the envelope around it.
 */
#include "network/protocol/json_parse_helper.h"

#include <stdexcept>

#include "network/protocol/json_read.h"
#include "network/protocol/message_classes.h"
#include "network/protocol/phone_messages.h"

namespace kx {

using LightJSON::JSON;
using LightJSON::JSONList;
using LightJSON::JSONPtr;
using protocol::HasMember;
using protocol::Member;
using protocol::ReadBool;
using protocol::ReadInt;
using protocol::ReadText;

namespace {

// Shared by the change-action and validate-action commands, which differ only in their class.
JSONPtr IndexCommand(const char* className, int32_t rowIndex, int32_t itemIndex, int32_t actionIndex) {
  PhoneMessages::RootMessage m = PhoneMessages::NewRootMessage(className);
  m.root->SetField("rowIndex", static_cast<int>(rowIndex));
  m.root->SetField("itemIndex", static_cast<int>(itemIndex));
  m.root->SetField("actionIndex", static_cast<int>(actionIndex));
  return m.message;
}

// Text that does not parse, or parses to something other than an object, matches no class.
bool ClassOfText(const std::string& text, const char* className) {
  JSONPtr json = JSON::TryParse(text);
  return json && json->IsObject() && protocol::ClassOf(json) == className;
}

}  // namespace

// Insists on a real string, whereas ClassOfText compares whatever text the member converts to.
bool JSONParseHelper::IsUI(const JSONPtr& json) {
  JSONPtr cls = Member(json, "__class");
  return cls && cls->IsString() && cls->StringValue() == MessageClass::UiSetupData;
}

bool JSONParseHelper::IsPopup(const JSONPtr& json) { return ReadBool(json, "isPopup"); }

bool JSONParseHelper::IsEnabled(const JSONPtr& json) {
  JSONPtr inputSetup = GetInputSetup(json);
  // The null test only makes the missing case explicit; ReadBool would give false for it as well.
  return inputSetup && InputSetupEnabled(inputSetup);
}

bool JSONParseHelper::InputSetupEnabled(const JSONPtr& inputSetup) { return ReadBool(inputSetup, "isEnabled"); }
bool JSONParseHelper::ApplyOnPopup(const JSONPtr& inputSetup) { return ReadBool(inputSetup, "applyOnPopup"); }
bool JSONParseHelper::ShowOnScreen(const JSONPtr& profile) { return ReadBool(profile, "showOnScreen"); }

bool JSONParseHelper::IsEnableAccelerometer(const std::string& text) {
  return ClassOfText(text, MessageClass::EnableAccelValuesSending);
}

bool JSONParseHelper::IsDisableAccelerometer(const std::string& text) {
  return ClassOfText(text, MessageClass::DisableAccelValuesSending);
}

JSONPtr JSONParseHelper::GetInputSetup(const JSONPtr& json) { return Member(json, "inputSetup"); }
JSONPtr JSONParseHelper::GetPositionSetup(const JSONPtr& inputSetup) { return Member(inputSetup, "carouselPosSetup"); }
JSONPtr JSONParseHelper::GetSetupData(const JSONPtr& json) { return Member(json, "setupData"); }
JSONPtr JSONParseHelper::GetDisabledSetup(const JSONPtr& json) { return Member(json, "disabledSetup"); }
JSONPtr JSONParseHelper::GetStartButton(const JSONPtr& lobby) { return Member(lobby, "startButton"); }

std::optional<JSONList> JSONParseHelper::GetCoaches(const JSONPtr& lobby) {
  JSONPtr coaches = Member(lobby, "coaches");
  if (!coaches || !coaches->IsArray()) return std::nullopt;
  return coaches->Elements();
}

// One broken action fails the whole call: the ItemAction constructor throws and the actions
// already built are discarded.
std::vector<ItemAction> JSONParseHelper::GetActions(const JSONPtr& item) {
  std::vector<ItemAction> actions;
  JSONPtr list = Member(item, "actions");
  if (!list || !list->IsArray()) return actions;
  actions.reserve(list->Elements().size());
  for (const JSONPtr& action : list->Elements()) actions.emplace_back(action);
  return actions;
}

JSONPtr JSONParseHelper::GetActionCommand(const JSONPtr& action) {
  // Commands come from the game: whatever does not read is no command.
  return JSON::TryParse(ReadText(action, "command"));
}

// A missing "actions" array is an ordinary case and gives no value, but a bad index into an
// existing one is an error. With two actions, index 1 is the last accepted and both 2 and -1
// throw.
JSONPtr JSONParseHelper::GetActionCommand(const JSONPtr& item, int32_t actionIndex) {
  JSONPtr list = Member(item, "actions");
  if (!list || !list->IsArray()) return nullptr;
  const JSONList& actions = list->Elements();
  // The sign is tested first, because a negative index cast to size_t would become a huge number.
  if (actionIndex < 0 || static_cast<size_t>(actionIndex) >= actions.size()) {
    throw std::out_of_range("No action " + std::to_string(actionIndex) + " among " +
                            std::to_string(actions.size()));
  }
  return GetActionCommand(actions[static_cast<size_t>(actionIndex)]);
}

// An empty "actions" array throws here, since index 0 already lies outside it; only a missing one
// gives no value.
JSONPtr JSONParseHelper::GetDefaultActionCommand(const JSONPtr& item) { return GetActionCommand(item, 0); }

// Without a position setup the lookup passes no value on to ReadInt, which turns it into 0, so the
// first row is preselected.
int32_t JSONParseHelper::GetPreselectedRow(const JSONPtr& inputSetup) {
  return ReadInt(GetPositionSetup(inputSetup), "rowIndex");
}
int32_t JSONParseHelper::GetPreselectedItem(const JSONPtr& inputSetup) {
  return ReadInt(GetPositionSetup(inputSetup), "itemIndex");
}
int32_t JSONParseHelper::GetPreselectedAction(const JSONPtr& inputSetup) {
  return ReadInt(GetPositionSetup(inputSetup), "actionIndex");
}

JSONPtr JSONParseHelper::GetChangeRowCommand(int32_t rowIndex) {
  PhoneMessages::RootMessage m = PhoneMessages::NewRootMessage(MessageClass::ChangeRow);
  m.root->SetField("rowIndex", static_cast<int>(rowIndex));
  return m.message;
}

JSONPtr JSONParseHelper::GetChangeItemCommand(int32_t rowIndex, int32_t itemIndex) {
  PhoneMessages::RootMessage m = PhoneMessages::NewRootMessage(MessageClass::ChangeItem);
  m.root->SetField("rowIndex", static_cast<int>(rowIndex));
  m.root->SetField("itemIndex", static_cast<int>(itemIndex));
  return m.message;
}

JSONPtr JSONParseHelper::GetChangeActionCommand(int32_t rowIndex, int32_t itemIndex, int32_t actionIndex) {
  return IndexCommand(MessageClass::ChangeAction, rowIndex, itemIndex, actionIndex);
}

JSONPtr JSONParseHelper::GetValidateActionCommand(int32_t rowIndex, int32_t itemIndex, int32_t actionIndex) {
  return IndexCommand(MessageClass::ValidateAction, rowIndex, itemIndex, actionIndex);
}

JSONPtr JSONParseHelper::GetSubmitKeyboardCommand(const std::string& searchText) {
  PhoneMessages::RootMessage m = PhoneMessages::NewRootMessage(MessageClass::SubmitKeyboard);
  m.root->SetField("keyboardOutput", searchText);
  return m.message;
}

JSONPtr JSONParseHelper::GetCancelKeyboardCommand() {
  return PhoneMessages::NewRootMessage(MessageClass::CancelKeyboard).message;
}

// Looks one level down, in the envelope the phone's own commands use; the console's messages carry
// their class at the top level.
std::string JSONParseHelper::GetRootClass(const JSONPtr& json) { return ReadText(Member(json, "root"), "__class"); }

JSONPtr JSONParseHelper::GetChangeActionCommand(const JSONPtr& actionCommand) {
  // Cloned first because JSON values are shared through pointers: setting the class on the
  // original would turn the caller's command into a change-action command too.
  JSONPtr copy = JSON::Clone(actionCommand);
  JSONPtr root = Member(copy, "root");
  // A command without a "root" object is returned as an unchanged copy.
  if (root && root->IsObject()) root->SetField("__class", MessageClass::ChangeAction);
  return copy;
}

// Both conditions must hold: some action has a title, and the carousel's own flag is set.
bool JSONParseHelper::HasVisibleActions(const JSONPtr& mainCarousel) {
  if (!HasMember(mainCarousel, "rows")) return false;
  bool anyTitle = false;
  for (const JSONPtr& row : mainCarousel->GetFieldAsArray("rows")) {
    JSONPtr items = Member(row, "items");
    // Stricter than the other readers: a row without items is an error, while an item without
    // actions is merely skipped.
    if (!items || !items->IsArray()) throw std::out_of_range("A carousel row has no \"items\" array");
    for (const JSONPtr& item : items->Elements()) {
      JSONPtr actions = Member(item, "actions");
      if (!actions || !actions->IsArray()) continue;
      for (const JSONPtr& action : actions->Elements()) {
        // The search does not stop at the first title, so later rows are still checked and a
        // malformed one throws even after a title was found.
        if (!ReadText(action, "title").empty()) anyTitle = true;
      }
    }
  }
  return anyTitle && ReadBool(mainCarousel, "hasVisibleActions");
}

// Changes the actions inside `item` itself, so every holder of that JSON sees the new commands. A
// second run leaves them alone, because they are no longer empty.
void JSONParseHelper::FillActionsCommand(const JSONPtr& item, int32_t rowIndex, int32_t itemIndex) {
  JSONPtr actions = Member(item, "actions");
  if (!actions || !actions->IsArray()) return;
  const JSONList& list = actions->Elements();
  for (size_t i = 0; i < list.size(); ++i) {
    const JSONPtr& action = list[i];
    // Only a command that is present but empty is filled; an action with no "command" member stays
    // without one.
    if (!HasMember(action, "command") || !ReadText(action, "command").empty()) continue;
    // The position in the array becomes the action index: the third action of item 1 in row 2 gets
    // rowIndex 2, itemIndex 1, actionIndex 2.
    JSONPtr command = GetValidateActionCommand(rowIndex, itemIndex, static_cast<int32_t>(i));
    action->SetField("command", JSON::Stringify(command));
  }
}

}  // namespace kx
