/*
 * Passes raised requests to one process-wide event, which is created on first use.
 */
#include "platform/device/system_requests.h"

namespace kx::platform {

Event<const SystemRequest&>& SystemRequests::OnRequest() {
  static Event<const SystemRequest&> event;
  return event;
}

void SystemRequests::Raise(const SystemRequest& request) { OnRequest().Raise(request); }

}  // namespace kx::platform
