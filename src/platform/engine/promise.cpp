/*
 * Turns a rejection's std::any into text by testing for known types in turn, and logs repeated
 * settling.
 */
#include "platform/engine/promise.h"

#include <stdexcept>

#include "platform/engine/type_name.h"
#include "platform/log/log.h"

namespace kx {

namespace detail {
void LogPromiseAlreadySettled(const char* operation) {
  log::Warning(std::string("[Promise] ") + operation + " - the promise is already settled; ignored");
}
}  // namespace detail

std::string DescribePromiseError(const std::any& error) {
  if (!error.has_value()) return "no error value";
  if (const auto* text = std::any_cast<std::string>(&error)) return *text;
  // any_cast needs the exact stored type: a char* misses this and ends as a type name.
  if (const auto* text = std::any_cast<const char*>(&error)) return *text ? *text : "";
  if (const auto* ex = std::any_cast<std::exception_ptr>(&error)) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it must be caught here first.
    if (!*ex) return "no exception";
    try {
      std::rethrow_exception(*ex);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "non-standard exception";
    }
  }
  return ReadableTypeName(error.type());
}

}  // namespace kx
