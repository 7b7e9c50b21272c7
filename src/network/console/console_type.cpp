/*
 * Maps a platform value to its enumerator's spelling for messages, and to its number when no
 * enumerator matches.
 */
#include "network/console/console_type.h"

namespace kx {

std::string ConsoleTypeName(ConsoleType type) {
  switch (type) {
    case ConsoleType::X1: return "X1";
    case ConsoleType::XScarlett: return "XScarlett";
    case ConsoleType::PS4: return "PS4";
    case ConsoleType::PS5: return "PS5";
    case ConsoleType::WIIU: return "WIIU";
    case ConsoleType::NX: return "NX";
    case ConsoleType::PC: return "PC";
    case ConsoleType::GGP: return "GGP";
  }
  // The switch has no default, so unmatched values fall through to here: a cast 42 gives "42"
  // instead of an exception.
  return std::to_string(static_cast<int32_t>(type));
}

}  // namespace kx
