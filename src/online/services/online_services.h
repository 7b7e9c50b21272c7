// Makes the online services when the online engine has configured the SDK,
// and releases the session's SDK facade at tear-down. The app's main calls
// RegisterOnlineServices once, before the start scene (and with it the
// online engine) is created.
#pragma once

namespace kx {

void RegisterOnlineServices();

}  // namespace kx
