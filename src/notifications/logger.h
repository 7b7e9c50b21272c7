// Logger: the push library's tagged log lines, "[INFO][Class] text",
// "[WARN][Class] text" (both only while Enable is true) and
// "[ERR][Class] text" (always).
#pragma once

#include <string>

#include "platform/engine/type_name.h"

namespace kx::push {

class Logger {
 public:
  explicit Logger(std::string className) : _className(std::move(className)) {}
  template <class C>
  static Logger For() {
    return Logger(ReadableTypeName<C>());
  }

  bool Enable = false;

  void Info(const std::string& message) const;
  void Warn(const std::string& message) const;
  void Error(const std::string& message) const;
  const std::string& className() const { return _className; }

 private:
  std::string _className;
};

// "True" / "False", as the library writes booleans.
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace kx::push
