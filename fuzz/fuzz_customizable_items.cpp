// links: kx_resources
//
// Any bytes as an item catalogue: the loader never crashes whatever the
// document holds (ids that are not numbers, values of any kind), and what it
// loads obeys its rules: one item per type and id, avatars before skins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

#include "json/json.h"
#include "platform/log/log.h"
#include "resources/databases/customizable_item_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kx::log::SetStderrEnabled(false);
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LightJSON::JSONPtr document = LightJSON::JSON::TryParse(text);
  kx::CustomizableItemDatabase db;
  db.Setup(document);
  db.Setup(document);  // a second load adds nothing new

  std::set<std::pair<int, int32_t>> seen;
  bool skins = false;
  for (const kx::CustomizableItem& item : db.Database) {
    if (!seen.insert({static_cast<int>(item.ItemType), item.CustomizableItemID}).second) std::abort();
    if (item.ItemType == kx::CustomizableItemType::Skin) skins = true;
    if (skins && item.ItemType == kx::CustomizableItemType::Avatar) std::abort();
    if (db.getImageURI(item.ItemType, item.CustomizableItemID) != item.ImageURI) std::abort();
  }
  (void)db.queryDatabase(kx::CustomizableItemType::Avatar, 0, -1);
  return 0;
}
