/*
 * Copies a profile message into the player preferences, texts one by one and each colour as four
 * separate floats.
 */
#include "network/protocol/profile_prefs.h"

#include "app/core/pref_keys.h"
#include "network/protocol/json_read.h"

namespace kx::protocol {

namespace {

void CopyColour(const LightJSON::JSONPtr& colour, platform::PlayerPrefs& prefs, const char* red, const char* green,
                const char* blue, const char* alpha) {
  // An unusable colour leaves all four stored components as they were, so the previous colour
  // stays, whereas a missing text overwrites the old one with empty text. Elements past the fourth
  // are ignored.
  if (!colour || !colour->IsArray() || colour->Elements().size() < 4) return;
  const LightJSON::JSONList& c = colour->Elements();
  // An element without a value counts as 0, so one gap does not discard the whole colour.
  auto component = [&](size_t i) { return c[i] ? static_cast<float>(c[i]->AsNumber()) : 0.0f; };
  prefs.SetFloat(red, component(0));
  prefs.SetFloat(green, component(1));
  prefs.SetFloat(blue, component(2));
  prefs.SetFloat(alpha, component(3));
}

}  // namespace

void CopyProfileIntoPrefs(const LightJSON::JSONPtr& profile, platform::PlayerPrefs& prefs) {
  prefs.SetString(PrefKeys::Name, ReadText(profile, "name"));
  // The alpha keys come from this module's header, the other components from PrefKeys.
  CopyColour(Member(profile, "color"), prefs, PrefKeys::Red, PrefKeys::Green, PrefKeys::Blue, kAlphaKey);
  prefs.SetString(PrefKeys::AvatarUrl, ReadText(profile, "image"));
  prefs.SetString(PrefKeys::AliasName, ReadText(profile, "aliasName"));
  CopyColour(Member(profile, "aliasColor"), prefs, PrefKeys::RedAlias, PrefKeys::GreenAlias, PrefKeys::BlueAlias,
             kAlphaAliasKey);
  prefs.SetString(PrefKeys::PortraitBorderFront, ReadText(profile, "portraitBorderFront"));
  prefs.SetString(PrefKeys::PortraitBorderBack, ReadText(profile, "portraitBorderBack"));
  prefs.SetString(PrefKeys::AvatarSpecialEffect, ReadText(profile, "avatarSpecialEffect"));
}

}  // namespace kx::protocol
