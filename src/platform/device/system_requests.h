// Requests the app makes of the phone's system (open the Wi-Fi settings, open
// an address in the browser, quit), raised by the desktop and headless
// implementations so that the shell can report them (--events) and tests
// can see them. A phone build raises nothing: the system itself answers.
//
// Threading: raised on the frame thread; subscribing is safe anywhere.
#pragma once

#include <string>

#include "platform/engine/event.h"

namespace kx::platform {

struct SystemRequest {
  // "OpenWifiSettings", "OpenExternalAddress" or "Quit".
  std::string kind;
  // The address for "OpenExternalAddress"; empty otherwise.
  std::string detail;
};

class SystemRequests {
 public:
  static Event<const SystemRequest&>& OnRequest();
  static void Raise(const SystemRequest& request);
};

}  // namespace kx::platform
