/*
 * Turns a type_info into a short name for logs: the name is demangled, then copied character by
 * character, and each "::" removes the qualifier just written.
 */
#include "platform/engine/type_name.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>

namespace kx {

namespace {

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string StripNamespaces(const std::string& full) {
  std::string text = full;
  const std::string anonymous = "(anonymous namespace)::";
  for (size_t at; (at = text.find(anonymous)) != std::string::npos;) text.erase(at, anonymous.size());
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      // Drop the qualifier just written; a function ("f(int)::Local") too.
      if (!out.empty() && out.back() == ')') {
        // Depth matches nested parentheses. For "f(int)::Local", out holds "f(int)"; this loop
        // removes "(int)", the next one "f", and "Local" remains.
        int depth = 0;
        while (!out.empty()) {
          char c = out.back();
          out.pop_back();
          if (c == ')') ++depth;
          if (c == '(' && --depth == 0) break;
        }
      }
      while (!out.empty() && IsIdentifierChar(out.back())) out.pop_back();
      ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so it must be released with std::free.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // If demangling fails, the raw type.name() is used instead.
  std::string full = (status == 0 && demangled) ? std::string(demangled.get()) : std::string(type.name());
  return StripNamespaces(full);
}

}  // namespace kx
