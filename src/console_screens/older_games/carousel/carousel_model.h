// The in-memory carousel shared by the model builder, the carousel views and
// the console carousel controller: rows of items, each item with its
// actions. Plain records; the carousel screen owns the model (the scrollers
// hold its rows, items and actions as shared entries) and the views write
// the focus fields.
//
// Frame thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "json/json.h"

namespace kx {

enum class LockType : int32_t { None = 0, Generic = 1, Corvana = 2, Gacha = 3 };
enum class UnlimitedType : int32_t { None = 0, Unlimited = 1, UnlimitedUnsubscribed = 2, UnlimitedFree = 3 };

struct ActionModel {
  std::string Title;
  // For console carousels: the action's JSON command (null: none). A
  // carousel holds thousands of actions of which the player uses a few, so
  // the command text of the action's description is parsed on first use.
  const LightJSON::JSONPtr& UserData() const;
  void SetUserData(LightJSON::JSONPtr command);
  // The game's description of the action, whose "command" is read later.
  void SetDescription(LightJSON::JSONPtr action);

 private:
  mutable LightJSON::JSONPtr description_;
  mutable LightJSON::JSONPtr userData_;
};

struct ItemModel {
  std::string Title;
  std::string ImageURI;
  bool IsEnabled = true;
  LockType LockStatus = LockType::None;
  UnlimitedType UnlimitedStatus = UnlimitedType::None;
  bool New = false;
  int32_t Stars = 0;
  bool Favorite = false;
  std::vector<std::shared_ptr<ActionModel>> Actions;
  LightJSON::JSONPtr UserData;
};

struct RowModel {
  std::string Title;
  std::vector<std::shared_ptr<ItemModel>> Items;
  LightJSON::JSONPtr UserData;
  // The item focused in this row; every row remembers its own.
  int32_t FocusedItem = 0;
};

struct CarouselModel {
  bool HasVisibleActions = false;
  bool IsEnabled = true;
  std::vector<std::shared_ptr<RowModel>> Rows;
  // -1 once a view is linked and nothing is focused yet.
  int32_t FocusedRow = 0;
  int32_t FocusedAction = 0;
  std::map<std::string, std::string> LocalizedStrings;

  // The localized text for `key`, empty when the game sent none.
  std::string LocalizedText(const std::string& key) const {
    auto it = LocalizedStrings.find(key);
    return it == LocalizedStrings.end() ? std::string() : it->second;
  }
};

}  // namespace kx
