/*
 * Keeps header entries in a plain vector searched from the front; since Set and Add both look for
 * the name first, a name occurs at most once.
 */
#include "online/http/http_headers.h"

#include <algorithm>

namespace kx {

// Folds only ASCII letters, whatever the locale: 'C' equals 'c', while other bytes must match
// exactly.
bool HeaderNameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void HttpHeaders::Set(std::string name, std::string value) {
  for (Entry& entry : entries_) {
    if (HeaderNameEquals(entry.first, name)) {
      // The entry keeps the spelling of the name it was first given.
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(value));
}

bool HttpHeaders::Add(std::string name, std::string value) {
  if (Contains(name)) return false;
  entries_.emplace_back(std::move(name), std::move(value));
  return true;
}

// The pointer aims into the vector, so a later insertion or removal can invalidate it.
const std::string* HttpHeaders::Find(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (HeaderNameEquals(entry.first, name)) return &entry.second;
  }
  return nullptr;
}

bool HttpHeaders::Remove(std::string_view name) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& entry) { return HeaderNameEquals(entry.first, name); });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

}  // namespace kx
