// Readers of the members of the game's interface messages and builders of
// the phone's commands. Stateless. Readers take whatever the game sent:
// no value, another kind of value or a missing member give the documented
// default, except where an operation says it fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "network/protocol/item_action.h"

namespace kx {

class JSONParseHelper {
 public:
  using JSONPtr = LightJSON::JSONPtr;

  // "__class" present and equal to the interface message's class.
  static bool IsUI(const JSONPtr& json);
  static bool IsPopup(const JSONPtr& json);
  // "isEnabled" of "inputSetup"; false without an "inputSetup".
  static bool IsEnabled(const JSONPtr& json);
  static bool InputSetupEnabled(const JSONPtr& inputSetup);
  static bool ApplyOnPopup(const JSONPtr& inputSetup);
  static bool ShowOnScreen(const JSONPtr& profile);
  // Parse `text`; true when its class is the accelerometer enable (disable)
  // command.
  static bool IsEnableAccelerometer(const std::string& text);
  static bool IsDisableAccelerometer(const std::string& text);

  // The member, of whatever kind, or no value.
  static JSONPtr GetInputSetup(const JSONPtr& json);
  static JSONPtr GetPositionSetup(const JSONPtr& inputSetup);
  static JSONPtr GetSetupData(const JSONPtr& json);
  static JSONPtr GetDisabledSetup(const JSONPtr& json);
  static JSONPtr GetStartButton(const JSONPtr& lobby);
  // The elements of "coaches" when it is an array.
  static std::optional<LightJSON::JSONList> GetCoaches(const JSONPtr& lobby);

  // One ItemAction per element of "actions" (none when it is missing or not
  // an array); throws as ItemAction does for an action without "__class" or
  // "title".
  static std::vector<ItemAction> GetActions(const JSONPtr& item);
  // The action's "command" text parsed; no value when it is missing, empty
  // or not JSON.
  static JSONPtr GetActionCommand(const JSONPtr& action);
  // The command of action `actionIndex` when "actions" is an array (an index
  // outside it throws std::out_of_range); otherwise no value.
  static JSONPtr GetActionCommand(const JSONPtr& item, int32_t actionIndex);
  static JSONPtr GetDefaultActionCommand(const JSONPtr& item);

  // "rowIndex", "itemIndex", "actionIndex" of "carouselPosSetup"; 0 when missing.
  static int32_t GetPreselectedRow(const JSONPtr& inputSetup);
  static int32_t GetPreselectedItem(const JSONPtr& inputSetup);
  static int32_t GetPreselectedAction(const JSONPtr& inputSetup);

  static JSONPtr GetChangeRowCommand(int32_t rowIndex);
  static JSONPtr GetChangeItemCommand(int32_t rowIndex, int32_t itemIndex);
  static JSONPtr GetChangeActionCommand(int32_t rowIndex, int32_t itemIndex, int32_t actionIndex);
  static JSONPtr GetValidateActionCommand(int32_t rowIndex, int32_t itemIndex, int32_t actionIndex);
  static JSONPtr GetSubmitKeyboardCommand(const std::string& searchText);
  static JSONPtr GetCancelKeyboardCommand();

  // "root"."__class", or empty text.
  static std::string GetRootClass(const JSONPtr& json);
  // A deep copy of `actionCommand` whose "root"."__class" is the change-action
  // class, in place; the command passed in is left alone.
  static JSONPtr GetChangeActionCommand(const JSONPtr& actionCommand);

  // False without "rows", or when no action of any item has a title;
  // otherwise the carousel's "hasVisibleActions". A row without an "items"
  // array throws std::out_of_range.
  static bool HasVisibleActions(const JSONPtr& mainCarousel);
  // Gives every action whose "command" is present and empty the
  // validate-action command of its position.
  static void FillActionsCommand(const JSONPtr& item, int32_t rowIndex, int32_t itemIndex);
};

}  // namespace kx
