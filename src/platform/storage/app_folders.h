// The two folders the app keeps its files in: the persistent data folder
// (preferences, device id, access tokens) that survives updates, and the
// temporary cache folder (downloaded images) that the system may empty.
// Both are process-wide settings; tests point them at temporary folders.
#pragma once

#include <filesystem>

namespace kx::platform {

class AppFolders {
 public:
  static constexpr const char* kAppFolderName = "kinexa-controller";

  // The folder set last, or the desktop default. Neither is created here;
  // whoever writes a file creates the folder.
  static std::filesystem::path PersistentDataPath();
  static std::filesystem::path TemporaryCachePath();

  static void SetPersistentDataPath(std::filesystem::path path);
  static void SetTemporaryCachePath(std::filesystem::path path);
  // Forgets both settings; the defaults apply again.
  static void Reset();

  // $XDG_DATA_HOME/kinexa-controller, else ~/.local/share/kinexa-controller.
  static std::filesystem::path DefaultPersistentDataPath();
  // $XDG_CACHE_HOME/kinexa-controller, else ~/.cache/kinexa-controller.
  static std::filesystem::path DefaultTemporaryCachePath();
};

}  // namespace kx::platform
