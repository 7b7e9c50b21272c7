/*
 * Works out where the app's persistent and cache files go. Each path getter returns the override
 * its setter stored, and without one builds the default from the XDG variable, then HOME, then the
 * user database, and last the system's temporary folder. The overrides sit in one process-wide
 * struct, and the getters, setters and Reset hold its mutex while they use it. Paths are only
 * computed here.
 */
#include "platform/storage/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace kx::platform {
namespace {

struct FolderSettings {
  std::mutex mutex;
  std::optional<std::filesystem::path> persistent;
  std::optional<std::filesystem::path> cache;
};

FolderSettings& Settings() {
  static FolderSettings settings;
  return settings;
}

std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, since joining onto it would give a relative path.
  if (home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // pw_dir points into buffer, so the conversion to the returned path has to copy it before buffer
  // is destroyed.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  // No home at all (a bare service account): keep the files somewhere that exists.
  return std::filesystem::temp_directory_path();
}

// An XDG base folder from the environment; relative values are invalid and ignored.
std::filesystem::path BaseFolder(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  if (value && *value) {
    std::filesystem::path path(value);
    if (path.is_absolute()) return path;
  }
  return HomeFolder() / homeRelative;
}

}  // namespace

std::filesystem::path AppFolders::PersistentDataPath() {
  FolderSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  // The default is computed with the mutex held, so it must not call anything that locks it again:
  // std::mutex is not recursive.
  return s.persistent ? *s.persistent : DefaultPersistentDataPath();
}

std::filesystem::path AppFolders::TemporaryCachePath() {
  FolderSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  return s.cache ? *s.cache : DefaultTemporaryCachePath();
}

void AppFolders::SetPersistentDataPath(std::filesystem::path path) {
  FolderSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  s.persistent = std::move(path);
}

void AppFolders::SetTemporaryCachePath(std::filesystem::path path) {
  FolderSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  s.cache = std::move(path);
}

void AppFolders::Reset() {
  FolderSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  s.persistent.reset();
  s.cache.reset();
}

std::filesystem::path AppFolders::DefaultPersistentDataPath() {
  return BaseFolder("XDG_DATA_HOME", ".local/share") / kAppFolderName;
}

std::filesystem::path AppFolders::DefaultTemporaryCachePath() {
  return BaseFolder("XDG_CACHE_HOME", ".cache") / kAppFolderName;
}

}  // namespace kx::platform
