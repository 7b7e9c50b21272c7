// Header lists of requests and responses: name to value, kept in insertion
// order (requests send them in that order). Names compare without case, as
// HTTP does: setting a name already present replaces its value in place.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx {

class HttpHeaders {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Inserts at the end, or replaces the value of the name already present.
  void Set(std::string name, std::string value);
  // Inserts only when the name is absent; false (nothing changed) otherwise.
  bool Add(std::string name, std::string value);
  // The value, or nullptr when the name is absent.
  const std::string* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  bool Remove(std::string_view name);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

bool HeaderNameEquals(std::string_view a, std::string_view b);

}  // namespace kx
