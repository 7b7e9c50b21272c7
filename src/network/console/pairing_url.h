// The check every pairing URL passes where it enters the app (a discovery
// answer, the controller service's pairing answer): it becomes the address
// the phone dials and the Host of its upgrade request, so only a plain
// "http://" or "https://" base with a host and an optional port will do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx {

// No value when `url` is a usable pairing URL: "http" or "https", a host
// name or a numeric address ("[...]" for IPv6), an optional port 1-65535,
// and nothing after it but an optional "/". Otherwise what is wrong with it.
std::optional<std::string> PairingUrlProblem(std::string_view url);

}  // namespace kx
