// Readable type names for log lines: demangled, namespaces left out
// ("kx::net::Foo<kx::Bar>" reads "Foo<Bar>").
#pragma once

#include <string>
#include <typeinfo>

namespace kx {

std::string ReadableTypeName(const std::type_info& type);

template <class T>
std::string ReadableTypeName() {
  return ReadableTypeName(typeid(T));
}

}  // namespace kx
