// Descriptors for the tests, field by field.
#pragma once

#include <optional>
#include <string>

#include "network/console/console_server.h"

namespace kx::testing {

// Leaves the fields it does not name, such as the pairing code, as ConsoleServer sets them.
// Without a platform argument the console is an X1, even if the title id belongs to another
// platform.
inline ConsoleServer UrlConsole(std::string protocol, std::optional<std::string> pairingUrl,
                                ConsoleType platform = ConsoleType::X1, std::optional<std::string> titleId = std::nullopt,
                                std::optional<std::string> displayName = std::nullopt) {
  ConsoleServer console;
  console.Protocol = std::move(protocol);
  console.PairingUrl = std::move(pairingUrl);
  console.Platform = platform;
  console.TitleId = std::move(titleId);
  console.DisplayName = std::move(displayName);
  return console;
}

}  // namespace kx::testing
