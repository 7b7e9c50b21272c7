// The player's profile as the game sends it, kept in the stored preferences
// for the profile displays.
#pragma once

#include "json/json.h"
#include "platform/storage/player_prefs.h"

namespace kx::protocol {

// Alpha components, which only the profile displays read.
inline constexpr char kAlphaKey[] = "alpha";
inline constexpr char kAlphaAliasKey[] = "alphaAlias";

// Texts are stored as sent (a missing one as the empty text); a colour only
// when it is an array of at least four numbers, red, green, blue, alpha.
void CopyProfileIntoPrefs(const LightJSON::JSONPtr& profile, platform::PlayerPrefs& prefs);

}  // namespace kx::protocol
