// Values for the "[var:NAME]" placeholders of a localized text, applied in
// the order given (a later value can fill a placeholder that an earlier one
// brought in).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kx {

using CustomValues = std::vector<std::pair<std::string, std::string>>;

}  // namespace kx
