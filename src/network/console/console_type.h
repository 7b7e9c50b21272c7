// The platform a console runs.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

enum class ConsoleType : int32_t { X1 = 0, XScarlett = 1, PS4 = 2, PS5 = 3, WIIU = 4, NX = 5, PC = 6, GGP = 7 };

// The enumerator's own name ("XScarlett", "WIIU"); a value outside the
// enumeration gives its number, as it would be printed.
std::string ConsoleTypeName(ConsoleType type);

}  // namespace kx
