// What the descriptor, protocol and title checks raise. The text is fixed
// per check (the callers log it as it is).
#pragma once

#include <stdexcept>

namespace kx {

class ConsoleValidationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kx
