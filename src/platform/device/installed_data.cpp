/*
 * Derives the data folder from the executable's path and gives an empty string when any step
 * fails.
 */
#include "platform/device/installed_data.h"

#include <filesystem>
#include <system_error>

namespace kx::platform {

namespace fs = std::filesystem;

std::string InstalledDataFolderOf(const std::string& executable) {
  if (executable.empty()) return {};
  // "/opt/kx/bin/app" gives "/opt/kx/share/kinexa-controller"; normalizing removes the ".."
  // textually, without touching the disk.
  const fs::path candidate = (fs::path(executable).parent_path() / ".." / "share" / "kinexa-controller").lexically_normal();
  std::error_code ec;
  return fs::is_directory(candidate, ec) ? candidate.string() : std::string();
}

std::string InstalledDataFolder() {
  // Initialized once, even with several threads calling, and a failure is kept as well.
  static const std::string folder = [] {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : InstalledDataFolderOf(exe.string());
  }();
  return folder;
}

}  // namespace kx::platform
