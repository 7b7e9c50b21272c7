// The catalogue of customizable items (avatars and skins) of the game,
// loaded from the item catalogue document.
//
// Threading: frame thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/json.h"

namespace kx {

enum class CustomizableItemType : int32_t { Avatar = 0, Skin = 1 };
enum class CustomizableItemStatus : int32_t { None = 0, Locked = 1, Hidden = 2, Unlocked = 3 };

std::string CustomizableItemTypeName(CustomizableItemType type);

struct CustomizableItem {
  int32_t CustomizableItemID = 0;  // unique within its type
  CustomizableItemType ItemType = CustomizableItemType::Avatar;
  CustomizableItemStatus ItemStatus = CustomizableItemStatus::None;
  int32_t KXVersion = 0;  // the game version that brings it
  int32_t UnlockType = 0;
  std::string ImageURI;
  int32_t GlintValue = 0;  // price in the game's currency

  bool operator==(const CustomizableItem&) const = default;
};

class CustomizableItemDatabase {
 public:
  static constexpr const char* kDefaultAvatarImage = "local://DancerProfile/avatar_loading";

  static CustomizableItemDatabase& Instance();

  // Appends the items of the document's "avatars", then its "skins": each
  // member maps an id in decimal to an item object. An id already listed
  // for its type is logged and skipped. A member name that is not a decimal
  // integer is an error of the document: it is logged, the load stops there
  // (the items before it stay) and the result is false. Null: nothing.
  bool Setup(const LightJSON::JSONPtr& database);

  // The items of `type` with this unlock type and game version (-1: any).
  std::vector<CustomizableItem> queryDatabase(CustomizableItemType type, int32_t unlockType,
                                              int32_t kxVersion) const;
  // The image of the item, or the type's default (avatars: the loading
  // avatar; skins: none).
  std::string getImageURI(CustomizableItemType type, int32_t itemId) const;

  std::vector<CustomizableItem> Database;

 private:
  bool LoadGroup(const LightJSON::JSON& document, const char* group, CustomizableItemType type);
  const CustomizableItem* Find(CustomizableItemType type, int32_t id) const;
};

}  // namespace kx
