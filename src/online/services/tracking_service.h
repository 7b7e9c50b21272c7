// Usage events, carried by the online SDK: once the online session is
// refreshed, the event (name and the JSON document's compact text) is
// pushed to the SDK's event client. When the session cannot be refreshed
// the event is dropped without a word; nothing is retried here. The promise
// tells the caller which it was (resolved: handed to the SDK), for the few
// events that are worth keeping until a session exists.
// Frame thread only.
#pragma once

#include <string>

#include "json/json.h"
#include "platform/engine/promise.h"

namespace kx {

class TrackingService {
 public:
  Promise<void> SendEvent(const std::string& name, const LightJSON::JSONPtr& json);
};

}  // namespace kx
