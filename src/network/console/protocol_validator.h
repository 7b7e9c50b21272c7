// The protocol strings consoles announce: "v" + version + "." + the
// discovery identifier. Version 1 is the legacy protocol (the console is
// reached by URL), version 2 the one where it is found by pairing code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/build_settings.h"

namespace kx {

class ProtocolValidator {
 public:
  // Shared with the consoles: also the UDP discovery query.
  static inline const std::string WS_PROTOCOL_ROOT = build::WS_PROTOCOL_ROOT;
  static inline const std::string WS_PROTOCOL_PREFIX = "v";
  static inline const std::string WS_PROTOCOL_SUFFIX = "." + WS_PROTOCOL_ROOT;
  static constexpr int32_t WS_PROTOCOL_VERSION = 1;
  static inline const std::string WS_PROTOCOL_FULL = "v1." + WS_PROTOCOL_ROOT;
  // "v2." + root.
  static inline const std::string WS_PROTOCOL_PAIRING_CODE = "v2." + WS_PROTOCOL_ROOT;

  // Throws ConsoleValidationError "Invalid protocol string: " + protocol
  // unless the text is "v", a non-empty run of decimal digits, then the suffix.
  static void ValidateProtocol(std::string_view protocol);
  // The text between the "v" and the first "." after it. Throws
  // ConsoleValidationError when there is no "v" in front or no "." after it.
  static std::string ExtractVersionString(std::string_view protocol);
  // ExtractVersionString read as a decimal int32; throws
  // ConsoleValidationError when it is not one.
  static int32_t ExtractVersion(std::string_view protocol);
};

}  // namespace kx
