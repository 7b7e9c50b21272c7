// What the debug environment form changes at the next start: in debug
// builds a stored "DebugOnlineServer" (an http or https address) replaces
// the controller service's base URL, the way a tester points the app at
// another server. Release builds ignore it.
#pragma once

#include <string>

#include "platform/build_settings.h"

namespace kx {

// Replaces `riloEnvironment` with the stored server when there is one and
// `debugBuild`; true when it did (the change is logged). A stored value that
// is not a web address is logged and left unused.
bool ApplyDebugOnlineServer(std::string& riloEnvironment, bool debugBuild = build::KX_DEBUG_BUILD);

}  // namespace kx
