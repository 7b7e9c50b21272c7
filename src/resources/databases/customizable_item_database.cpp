/*
 * Turns a catalogue document into a flat list of avatars and skins and answers lookups on it.
 * Setup hands each group to LoadGroup, which parses the member names as ids, skips ids already
 * held for that type and appends the rest to Database. Lookups scan that list from front to back,
 * so results keep the load order. Nothing here removes items, so a further Setup adds to what is
 * already there.
 */
#include "resources/databases/customizable_item_database.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/log/log.h"

namespace kx {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// A member name as an id: optional blanks, an optional sign, decimal
// digits, optional blanks, within 32 bits.
std::optional<int32_t> ParseDecimalId(std::string_view text) {
  // Space plus the control characters from tab to carriage return, tested directly so that the
  // result does not depend on the locale.
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t i = 0;
  size_t end = text.size();
  while (i < end && blank(text[i])) ++i;
  while (end > i && blank(text[end - 1])) --end;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Nothing left after trimming and the sign: an empty name, blanks alone or a lone "-" is no id.
  if (i == end) return std::nullopt;
  int64_t value = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checked at each digit, so a long run of digits cannot overflow the 64-bit value. The bound
    // is one above the int32 maximum to let 2147483648 through, which is valid once negated;
    // without a minus sign the range check after the loop refuses it.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// A number member as a whole number, truncated toward zero; 0 when absent.
int32_t WholeNumber(const JSON& item, std::string_view key) {
  if (!item.IsObject()) return 0;
  const double value = item.GetFieldAsNumber(key);
  // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
  // Out-of-range values are clamped for the same reason; in between, 2.9 gives 2 and -2.9 gives
  // -2.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::trunc(value));
}

}  // namespace

std::string CustomizableItemTypeName(CustomizableItemType type) {
  switch (type) {
    case CustomizableItemType::Avatar:
      return "Avatar";
    case CustomizableItemType::Skin:
      return "Skin";
  }
  // A value outside the enumerators is shown as its number.
  return std::to_string(static_cast<int32_t>(type));
}

CustomizableItemDatabase& CustomizableItemDatabase::Instance() {
  static CustomizableItemDatabase instance;
  return instance;
}

bool CustomizableItemDatabase::Setup(const JSONPtr& database) {
  if (!database) return true;
  if (!database->IsObject()) {
    log::Error("CustomizableItemDatabase: the item catalogue is not an object");
    return false;
  }
  // The && stops at the first failure: a bad id among the avatars leaves the skins unread.
  return LoadGroup(*database, "avatars", CustomizableItemType::Avatar) &&
         LoadGroup(*database, "skins", CustomizableItemType::Skin);
}

bool CustomizableItemDatabase::LoadGroup(const JSON& document, const char* group, CustomizableItemType type) {
  JSONPtr members = document.GetFieldAsObject(group);
  // A missing group counts as empty, not as an error.
  if (!members || !members->IsObject()) return true;
  for (const auto& [name, value] : members->Children()) {
    std::optional<int32_t> id = ParseDecimalId(name);
    if (!id) {
      log::Error(std::string("CustomizableItemDatabase: item id \"") + name + "\" in \"" + group +
                 "\" is not a decimal integer; the catalogue is not loaded further");
      return false;
    }
    // Compared by parsed value, so "7" and "+07" are the same id and the first one stays. The scan
    // also covers items from earlier Setup calls.
    if (Find(type, *id)) {
      log::Error("CustomizableItemDatabase: duplicate " + CustomizableItemTypeName(type) + " id " +
                 std::to_string(*id) + ", skipped");
      continue;
    }
    // A null member still yields an entry: it has its id and type, while the numbers are 0 and the
    // image is empty.
    static const JSON kNone(LightJSON::ValueType::NULL_);
    const JSON& item = value ? *value : kNone;
    CustomizableItem entry;
    entry.CustomizableItemID = *id;
    entry.ItemType = type;
    entry.ItemStatus = static_cast<CustomizableItemStatus>(WholeNumber(item, "status"));
    entry.KXVersion = WholeNumber(item, "kxVersion");
    entry.UnlockType = WholeNumber(item, "unlockType");
    entry.ImageURI = item.IsObject() ? item.GetFieldAsString("url") : std::string();
    entry.GlintValue = WholeNumber(item, "glintPrice");
    Database.push_back(std::move(entry));
  }
  return true;
}

// The type is part of the key, since an avatar and a skin may share an id. The pointer leads into
// Database and is invalid once the vector grows.
const CustomizableItem* CustomizableItemDatabase::Find(CustomizableItemType type, int32_t id) const {
  for (const CustomizableItem& item : Database) {
    if (item.ItemType == type && item.CustomizableItemID == id) return &item;
  }
  return nullptr;
}

std::vector<CustomizableItem> CustomizableItemDatabase::queryDatabase(CustomizableItemType type, int32_t unlockType,
                                                                      int32_t kxVersion) const {
  std::vector<CustomizableItem> found;
  for (const CustomizableItem& item : Database) {
    if (item.ItemType != type || item.UnlockType != unlockType) continue;
    // Only kxVersion has the -1 wildcard; unlockType is always matched exactly.
    if (kxVersion != -1 && item.KXVersion != kxVersion) continue;
    found.push_back(item);
  }
  return found;
}

std::string CustomizableItemDatabase::getImageURI(CustomizableItemType type, int32_t itemId) const {
  // A listed item without an image returns its empty string; the default is only for ids that are
  // not listed.
  if (const CustomizableItem* item = Find(type, itemId)) return item->ImageURI;
  return type == CustomizableItemType::Avatar ? kDefaultAvatarImage : "";
}

}  // namespace kx
