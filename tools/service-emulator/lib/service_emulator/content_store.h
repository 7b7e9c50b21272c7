// The catalogue answers: built-in made-up content, each replaceable as a
// whole by a test or a file ("songs", "items", "profiles", "carousel").
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "json/json.h"

namespace kx::service_emulator {

class ContentStore {
 public:
  static const std::vector<std::string>& Names();
  static bool IsName(const std::string& name);

  // Replaces the built-in document; nullptr goes back to it.
  void Set(const std::string& name, LightJSON::JSONPtr document);
  // A copy of the override, or nullptr when none is set.
  LightJSON::JSONPtr Override(const std::string& name) const;

  // Built-in documents. Image addresses point at this emulator (assetBase
  // ends with "/"), which serves a small picture for every one of them.
  static LightJSON::JSONPtr BuiltInSongs(const std::string& assetBase);
  static LightJSON::JSONPtr BuiltInItems(const std::string& assetBase);
  static LightJSON::JSONPtr BuiltInProfile(const std::string& profileId, const std::string& assetBase);
  static LightJSON::JSONPtr BuiltInCarouselPage(const std::string& page, const std::string& assetBase);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, LightJSON::JSONPtr> overrides_;
};

// A 1x1 PNG picture.
const std::string& TinyPng();

}  // namespace kx::service_emulator
