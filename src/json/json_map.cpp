/*
 * Keeps members in a vector in insertion order and finds them by linear scan while few, or through
 * an open-addressing hash table once there are more than kIndexThreshold. Adding, erasing and bulk
 * assignment all update the table before returning, so lookups only read. The table stores
 * positions in the vector, so whatever shifts entries must rebuild it.
 */
#include <functional>

#include "json/json.h"

namespace LightJSON {
namespace {

size_t HashKey(std::string_view key) { return std::hash<std::string_view>{}(key); }

// Position + 1 keeps a used slot from ever being 0, the empty mark: position 0 with zero upper
// hash bits is stored as 1.
uint64_t Slot(size_t position, size_t hash) {
  return (static_cast<uint64_t>(hash) & 0xffffffff00000000ull) | static_cast<uint64_t>(position + 1);
}

}  // namespace

long JSONMap::IndexOf(std::string_view key) const {
  if (index_.empty()) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == key) return static_cast<long>(i);
    return -1;
  }
  return IndexOf(key, HashKey(key));
}

// Needs an existing index, since the mask comes from its size. Probing ends because the table is
// at most half full, so an empty slot is always reached.
long JSONMap::IndexOf(std::string_view key, size_t hash) const {
  const size_t mask = index_.size() - 1;
  const uint64_t tag = static_cast<uint64_t>(hash) & 0xffffffff00000000ull;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    uint64_t entry = index_[slot];
    if (entry == 0) return -1;
    if ((entry & 0xffffffff00000000ull) == tag) {
      size_t position = static_cast<uint32_t>(entry) - 1;
      // Different keys can share the upper hash bits, so the text decides.
      if (entries_[position].first == key) return static_cast<long>(position);
    }
  }
}

// The pointer goes into the vector, so adding or erasing members can invalidate it.
const JSONPtr* JSONMap::find(std::string_view key) const {
  long i = IndexOf(key);
  return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
}

JSONPtr* JSONMap::find(std::string_view key) {
  long i = IndexOf(key);
  return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
}

bool JSONMap::set(std::string key, JSONPtr value) {
  // Hashed before the key is moved away; 0 is a placeholder that Append ignores while there is no
  // index.
  size_t hash = index_.empty() ? 0 : HashKey(key);
  long i = index_.empty() ? IndexOf(key) : IndexOf(key, hash);
  if (i >= 0) {
    entries_[static_cast<size_t>(i)].second = std::move(value);
    return false;
  }
  Append(std::move(key), std::move(value), hash);
  return true;
}

bool JSONMap::insert(std::string key, JSONPtr value) {
  size_t hash = index_.empty() ? 0 : HashKey(key);
  long i = index_.empty() ? IndexOf(key) : IndexOf(key, hash);
  if (i >= 0) return false;
  Append(std::move(key), std::move(value), hash);
  return true;
}

void JSONMap::append_new(std::string key, JSONPtr value) {
  size_t hash = index_.empty() ? 0 : HashKey(key);
  Append(std::move(key), std::move(value), hash);
}

// `hash` is only meaningful while the index exists.
void JSONMap::Append(std::string key, JSONPtr value, size_t hash) {
  entries_.emplace_back(std::move(key), std::move(value));
  if (!index_.empty()) {
    // Keep the table at most half full.
    if (entries_.size() * 2 > index_.size())
      RebuildIndex();
    else
      IndexPosition(entries_.size() - 1, hash);
  } else if (entries_.size() > kIndexThreshold) {
    RebuildIndex();
  }
}

void JSONMap::IndexPosition(size_t position, size_t hash) {
  const size_t mask = index_.size() - 1;
  size_t slot = hash & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = Slot(position, hash);
}

void JSONMap::RebuildIndex() {
  if (entries_.size() <= kIndexThreshold) {
    index_.clear();
    index_.shrink_to_fit();
    return;
  }
  // A power of two, as masking requires: 13 members need 52 slots and get 64, which lasts until
  // the 33rd member.
  size_t capacity = 32;
  while (capacity < entries_.size() * 4) capacity *= 2;
  index_.assign(capacity, 0);
  for (size_t i = 0; i < entries_.size(); ++i) IndexPosition(i, HashKey(entries_[i].first));
}

void JSONMap::assign_new(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last) {
  // The range must not lie in this map, whose entries are destroyed here.
  clear();
  entries_.assign(std::make_move_iterator(first), std::make_move_iterator(last));
  if (entries_.size() > kIndexThreshold) RebuildIndex();
}

bool JSONMap::erase(std::string_view key) {
  long i = IndexOf(key);
  if (i < 0) return false;
  entries_.erase(entries_.begin() + i);
  // Later positions moved down by one; rebuilding is simpler than patching.
  if (!index_.empty()) RebuildIndex();
  return true;
}

void JSONMap::clear() {
  entries_.clear();
  index_.clear();
  index_.shrink_to_fit();
}

}  // namespace LightJSON
