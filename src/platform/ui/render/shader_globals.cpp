/*
 * Keeps the named vectors in one map, created on first use; setting a name again overwrites its
 * value.
 */
#include "platform/ui/render/shader_globals.h"

#include <map>
#include <string>

namespace kx::ui {
namespace {
std::map<std::string, Vector4, std::less<>>& Values() {
  static std::map<std::string, Vector4, std::less<>> values;
  return values;
}
}  // namespace

void ShaderGlobals::SetVector(std::string_view name, const Vector4& value) {
  // std::less<> lets find compare the string_view directly, so a std::string is built only for a
  // new name.
  auto it = Values().find(name);
  if (it == Values().end()) {
    Values().emplace(std::string(name), value);
  } else {
    it->second = value;
  }
}

Vector4 ShaderGlobals::GetVector(std::string_view name) {
  auto it = Values().find(name);
  return it == Values().end() ? Vector4{0, 0, 0, 0} : it->second;
}

void ShaderGlobals::Clear() { Values().clear(); }

}  // namespace kx::ui
