// The string table: for each numeric string id, one text per language
// column. Parsed once from JSON text of the form
//   { "7013": ["...", ... 16 texts ...], ... }
// into a hash map, so a lookup is one hash probe. A cell that is null (or
// not a text, or beyond a short row) is a missing cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "localization/languages.h"

namespace kx {

class StringDatabase {
 public:
  using Cells = std::array<std::optional<std::string>, kLanguageCount>;

  // Unreadable text gives an empty table; members whose name is not a
  // decimal id or whose value is not an array are skipped. Both are logged.
  explicit StringDatabase(std::string_view text);

  // The table built into the app, parsed at the first call (thread-safe).
  static const StringDatabase& BuiltIn();

  // The row of `id`, or null when the table has none.
  const Cells* Find(int32_t id) const;
  const std::unordered_map<int32_t, Cells>& Strings() const { return strings_; }
  size_t size() const { return strings_.size(); }

 private:
  std::unordered_map<int32_t, Cells> strings_;
};

}  // namespace kx
