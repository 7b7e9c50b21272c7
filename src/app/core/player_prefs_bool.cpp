/*
 * Maps booleans to stored integers; a stored value other than 1 reads as false.
 */
#include "app/core/player_prefs_bool.h"

#include "platform/storage/player_prefs.h"

namespace kx {

using platform::PlayerPrefs;

void PlayerPrefsBool::SetBool(std::string_view name, bool value) {
  PlayerPrefs::Instance().SetInt(name, value ? 1 : 0);
}

bool PlayerPrefsBool::GetBool(std::string_view name) { return PlayerPrefs::Instance().GetInt(name) == 1; }

bool PlayerPrefsBool::GetBool(std::string_view name, bool defaultValue) {
  PlayerPrefs& prefs = PlayerPrefs::Instance();
  // The key check comes first so that a stored 0 stays false when defaultValue is true.
  return prefs.HasKey(name) ? prefs.GetInt(name) == 1 : defaultValue;
}

}  // namespace kx
