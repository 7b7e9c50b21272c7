// The id of the device's time zone ("Europe/Paris"), as the push
// registration reports it. On this host: TZ, else /etc/timezone, else the
// zone /etc/localtime links to; none when nothing says.
#pragma once

#include <optional>
#include <string>

namespace kx::platform {

std::optional<std::string> DefaultTimeZoneId();

}  // namespace kx::platform
