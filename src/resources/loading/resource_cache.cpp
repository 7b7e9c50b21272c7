/*
 * Looks up, adds and removes resources by URI in two maps. Add replaces an entry of the same URI
 * in its map, so callers look with Find first, as the manager does.
 */
#include "resources/loading/resource_cache.h"

#include <memory>

namespace kx::ResourceLoading {

ResourcePtr Cache::Find(const std::string& uri) const {
  if (auto it = permanent_.find(uri); it != permanent_.end()) return it->second;
  if (auto it = temporary_.find(uri); it != temporary_.end()) return it->second;
  return nullptr;
}

ResourcePtr Cache::Add(const std::string& uri, Resource::EType type, bool permanent) {
  auto resource = std::make_shared<Resource>(uri, type);
  if (permanent) {
    // The cache's own reference on top of the maker's: the count starts at 2, and Remove takes one
    // back.
    ++resource->RefCount;
    permanent_[uri] = resource;
  } else {
    temporary_[uri] = resource;
  }
  return resource;
}

void Cache::Remove(const ResourcePtr& resource) {
  // The pointer is compared as well as the URI, so a different resource stored under the same URI
  // is left alone.
  if (auto it = permanent_.find(resource->URI); it != permanent_.end() && it->second == resource) {
    --resource->RefCount;
    permanent_.erase(it);
    return;
  }
  if (auto it = temporary_.find(resource->URI); it != temporary_.end() && it->second == resource) {
    temporary_.erase(it);
  }
}

bool Cache::IsPermanent(const ResourcePtr& resource) const {
  auto it = permanent_.find(resource->URI);
  return it != permanent_.end() && it->second == resource;
}

}  // namespace kx::ResourceLoading
