/*
 * Picks the folder that assets are read from: an override kept in a function-local static, then
 * the environment, then a search starting at the executable's path, then a build constant.
 */
#include "platform/ui/templates/assets_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/build_settings.h"
#include "platform/device/installed_data.h"

namespace kx::ui {
namespace {

std::string& Override() {
  static std::string folder;
  return folder;
}

std::string NextToExecutable() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path candidate = exe.parent_path() / "assets";
  // Asking for "layouts" inside keeps an unrelated folder that happens to be named "assets" from
  // being taken.
  if (std::filesystem::is_directory(candidate / "layouts", ec)) return candidate.string();
  const std::string installed = platform::InstalledDataFolder();
  if (installed.empty()) return {};
  const std::filesystem::path shared = std::filesystem::path(installed) / "assets";
  if (std::filesystem::is_directory(shared / "layouts", ec)) return shared.string();
  return {};
}

}  // namespace

std::string AssetsFolder() {
  if (!Override().empty()) return Override();
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("KX_ASSETS_FOLDER"); env && *env) return env;
  // Searched once per process, and a miss is remembered too.
  static const std::string beside = NextToExecutable();
  if (!beside.empty()) return beside;
  return kx::build::KX_UI_ASSETS_DIR;
}

void SetAssetsFolder(std::string folder) { Override() = std::move(folder); }

}  // namespace kx::ui
