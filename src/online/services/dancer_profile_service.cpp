/*
 * Fetches the session user's profile list and reduces it to one object. RequestProfile notes the
 * profile id while the route is built, because the reply handler receives only the body;
 * ChooseProfile then picks a candidate by that id.
 */
#include "online/services/dancer_profile_service.h"

#include "online/http/http_text.h"
#include "online/services/service_request.h"
#include "platform/log/log.h"

namespace kx {

using LightJSON::JSONPtr;

namespace {

bool IsExisting(const JSONPtr& profile) { return profile->GetFieldAsBool("isExisting", true); }

bool IsOwnedBy(const JSONPtr& profile, const std::string& profileId) {
  JSONPtr id = profile->GetField("profileId");
  return id && id->IsString() && id->StringValue() == profileId;
}

}  // namespace

JSONPtr DancerProfileService::ChooseProfile(const JSONPtr& reply, const std::string& profileId) {
  if (!reply || !reply->IsArray()) return nullptr;
  std::vector<JSONPtr> profiles;
  // Null and non-object elements are dropped here, so the passes below can dereference every
  // candidate.
  for (const JSONPtr& element : reply->Elements()) {
    if (element && element->IsObject()) profiles.push_back(element);
  }
  // The passes run from best match to worst. For id A, a list of B (existing) and A (isExisting
  // false) yields B: the first pass refuses A, and the second takes B before the third could
  // return A.
  for (const JSONPtr& profile : profiles) {
    if (IsOwnedBy(profile, profileId) && IsExisting(profile)) return profile;
  }
  for (const JSONPtr& profile : profiles) {
    if (IsExisting(profile)) return profile;
  }
  for (const JSONPtr& profile : profiles) {
    if (IsOwnedBy(profile, profileId)) return profile;
  }
  return nullptr;
}

Promise<DancerProfileService::PlayerProfile> DancerProfileService::RequestProfile() {
  auto profileId = std::make_shared<std::string>();
  return RefreshAndQuery(httpEngine,
                         [profileId](const GameSession& session) {
                           *profileId = session.ProfileId;
                           return ServiceRoute{"profile", 2, "/profiles?profileIds=" + EscapeQueryValue(session.ProfileId),
                                               HttpMethod::Get};
                         })
      .Then([profileId](const JSONPtr& reply) {
        if (!reply || !reply->IsArray()) {
          log::Error("[DancerProfileService] RequestProfile - the profile reply is not a list");
        }
        JSONPtr chosen = ChooseProfile(reply, *profileId);
        if (!chosen) return Promise<PlayerProfile>::Rejected();
        // The second pass may have picked a profile with another id, so the session's own is
        // written over it.
        chosen->SetField("profileId", *profileId);
        return Promise<PlayerProfile>::Resolved(PlayerProfile{chosen});
      });
}

}  // namespace kx
