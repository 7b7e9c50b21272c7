// The id of the device's time zone ("Europe/Paris"), as the push
// registration reports it: the installed provider's answer (the phone's,
// whose processes have no TZ and no /etc), else TZ, else /etc/timezone,
// else the zone /etc/localtime links to; none when nothing says.
//
// Threading: SetTimeZoneProvider before the engine starts; then any thread
// (the provider is called on the asking thread).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kx::platform {

std::optional<std::string> DefaultTimeZoneId();
// Asked each time, since the player may travel; an empty answer or none
// falls back to the host's own files. Null removes it.
using TimeZoneProvider = std::function<std::optional<std::string>()>;
void SetTimeZoneProvider(TimeZoneProvider provider);

}  // namespace kx::platform
