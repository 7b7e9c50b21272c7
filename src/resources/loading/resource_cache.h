// The manager's two maps from URI to resource. A permanent entry holds one
// reference of its own, so its count never falls to zero while it is here.
//
// Threading: frame thread only.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "resources/loading/resource.h"

namespace kx::ResourceLoading {

class Cache {
 public:
  // The permanent entry first, then the temporary one; null when neither.
  ResourcePtr Find(const std::string& uri) const;
  // A new resource (RefCount 1, or 2 when permanent) in the matching map.
  ResourcePtr Add(const std::string& uri, Resource::EType type, bool permanent);
  // Takes this very resource out of whichever map holds it (a permanent
  // entry gives its own reference back).
  void Remove(const ResourcePtr& resource);

  bool Contains(const std::string& uri) const { return Find(uri) != nullptr; }
  bool IsPermanent(const ResourcePtr& resource) const;
  size_t size() const { return permanent_.size() + temporary_.size(); }

 private:
  std::unordered_map<std::string, ResourcePtr> permanent_;
  std::unordered_map<std::string, ResourcePtr> temporary_;
};

}  // namespace kx::ResourceLoading
