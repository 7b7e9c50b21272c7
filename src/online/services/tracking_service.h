// Usage events, carried by the online SDK: once the online session is
// refreshed, the event (name and the JSON document's compact text) is
// pushed to the SDK's event client. When the session cannot be refreshed
// the event is dropped without a word; nothing is retried.
// Frame thread only.
#pragma once

#include <string>

#include "json/json.h"

namespace kx {

class TrackingService {
 public:
  void SendEvent(const std::string& name, const LightJSON::JSONPtr& json);
};

}  // namespace kx
