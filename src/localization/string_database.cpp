/*
 * Turns the JSON text of the string table into a hash map from id to a row of cells, which lookups
 * then read without parsing again. A parse error, a wrong root or a bad entry is logged and left
 * out rather than passed to the caller, so a lookup simply finds less.
 */
#include "localization/string_database.h"

#include <charconv>
#include <exception>

#include "json/json.h"
#include "platform/log/log.h"

namespace kx {
namespace {

std::optional<int32_t> ParseId(std::string_view name) {
  int32_t id = 0;
  const char* end = name.data() + name.size();
  auto [ptr, ec] = std::from_chars(name.data(), end, id);
  // from_chars stops at the first non-digit, so the end check rejects "12a"; a number too large
  // for int32_t fails through ec.
  if (ec != std::errc() || ptr != end || name.empty()) return std::nullopt;
  return id;
}

}  // namespace

StringDatabase::StringDatabase(std::string_view text) {
  LightJSON::JSONPtr root;
  try {
    root = LightJSON::JSON::Parse(text);
  } catch (const std::exception& e) {
    log::Error(std::string("[StringDatabase] Load - the string table cannot be read: ") + e.what());
    return;
  }
  if (!root || !root->IsObject()) {
    log::Error("[StringDatabase] Load - the string table is not a JSON object");
    return;
  }

  strings_.reserve(root->Children().size());
  for (const auto& [name, value] : root->Children()) {
    const std::optional<int32_t> id = ParseId(name);
    if (!id) {
      log::Warning("[StringDatabase] Load - skipped entry with a name that is not an id: " + name);
      continue;
    }
    if (!value || !value->IsArray()) {
      log::Warning("[StringDatabase] Load - skipped entry " + name + ": not an array of texts");
      continue;
    }
    const LightJSON::JSONList& elements = value->Elements();
    if (elements.size() != static_cast<size_t>(kLanguageCount))
      log::Warning("[StringDatabase] Load - entry " + name + " has " + std::to_string(elements.size()) +
                   " texts instead of " + std::to_string(kLanguageCount));
    // operator[] reuses an existing row, so if "7" and "007" both occur, the entry visited later
    // overwrites texts but its missing cells leave the earlier ones.
    Cells& cells = strings_[*id];
    for (size_t i = 0; i < elements.size() && i < cells.size(); ++i)
      if (elements[i] && elements[i]->IsString()) cells[i] = elements[i]->StringValue();
  }
}

const StringDatabase::Cells* StringDatabase::Find(int32_t id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? nullptr : &it->second;
}

}  // namespace kx
