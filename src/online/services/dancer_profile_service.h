// The dancer profile of the session's user: GET profile/v2/profiles with the
// session's profile id, then one profile chosen from the reply's list:
//   1. the first with the session's "profileId" whose "isExisting" is true,
//   2. else the first whose "isExisting" is true,
//   3. else the first with the session's "profileId",
//   4. else none: the promise rejects without an error value.
// A missing "isExisting" counts as true. The chosen object's "profileId"
// becomes the session's profile id.
// Frame thread only.
#pragma once

#include <memory>
#include <string>

#include "json/json.h"
#include "online/http/i_http_engine.h"
#include "platform/engine/promise.h"

namespace kx {

class DancerProfileService {
 public:
  struct PlayerProfile {
    LightJSON::JSONPtr Data;  // the chosen profile object
  };

  explicit DancerProfileService(std::shared_ptr<IHttpEngine> httpEngine) : httpEngine(std::move(httpEngine)) {}

  Promise<PlayerProfile> RequestProfile();

  // The profile chosen from `reply` for `profileId` as above, its
  // "profileId" not yet rewritten; null when none fits or `reply` is not a
  // list.
  static LightJSON::JSONPtr ChooseProfile(const LightJSON::JSONPtr& reply, const std::string& profileId);

  std::shared_ptr<IHttpEngine> httpEngine;
};

}  // namespace kx
