/*
 * Checks and takes apart protocol strings of the form "v", digits, dot, identifier.
 * ValidateProtocol compares the text with the configured identifier, whereas the two extractors
 * look no further than the first dot. Failures surface as ConsoleValidationError.
 */
#include "network/console/protocol_validator.h"

#include <charconv>

#include "network/console/validation_error.h"

namespace kx {

namespace {

// Empty text is false, so "v." followed by the identifier has no valid version.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

[[noreturn]] void ThrowInvalid(std::string_view protocol) {
  throw ConsoleValidationError("Invalid protocol string: " + std::string(protocol));
}

}  // namespace

void ProtocolValidator::ValidateProtocol(std::string_view protocol) {
  const std::string_view prefix = WS_PROTOCOL_PREFIX;
  const std::string_view suffix = WS_PROTOCOL_SUFFIX;
  // The size test keeps prefix and suffix from sharing characters, since starts_with and ends_with
  // look at the text independently.
  if (!protocol.starts_with(prefix) || !protocol.ends_with(suffix) ||
      protocol.size() < prefix.size() + suffix.size()) {
    ThrowInvalid(protocol);
  }
  std::string_view version = protocol.substr(prefix.size());
  size_t dot = version.find('.');
  if (dot == std::string_view::npos || !AllDigits(version.substr(0, dot))) ThrowInvalid(protocol);
}

// Does not test for digits or for the identifier: "v2.x" gives "2" and "v.x" gives an empty text.
std::string ProtocolValidator::ExtractVersionString(std::string_view protocol) {
  const std::string_view prefix = WS_PROTOCOL_PREFIX;
  if (!protocol.starts_with(prefix)) ThrowInvalid(protocol);
  std::string_view rest = protocol.substr(prefix.size());
  size_t dot = rest.find('.');
  if (dot == std::string_view::npos) ThrowInvalid(protocol);
  return std::string(rest.substr(0, dot));
}

int32_t ProtocolValidator::ExtractVersion(std::string_view protocol) {
  std::string text = ExtractVersionString(protocol);
  int32_t version = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), version);
  // Each test catches something different: from_chars would accept "-1", which AllDigits refuses,
  // and "2147483648" is all digits but sets ec because it exceeds int32.
  if (!AllDigits(text) || ec != std::errc() || end != text.data() + text.size()) {
    throw ConsoleValidationError("Invalid protocol version \"" + text + "\" in " + std::string(protocol));
  }
  return version;
}

}  // namespace kx
