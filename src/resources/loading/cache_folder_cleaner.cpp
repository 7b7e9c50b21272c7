/*
 * Deletes cache files by age, working depth first through the folder tree. Clean handles the
 * sub-folders, then the files, and reports whether the folder ended up empty, which tells its
 * caller whether to remove it. Errors surface as exceptions and are caught once per folder.
 */
#include "resources/loading/cache_folder_cleaner.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/log/log.h"

namespace kx::ResourceLoading {
namespace fs = std::filesystem;
namespace {

std::chrono::system_clock::time_point LastAccess(const fs::path& file) {
  struct stat info {};
  // lstat gives a link's own access time, not that of its target.
  if (::lstat(file.c_str(), &info) != 0) {
    throw fs::filesystem_error("cannot read the access time", file, std::error_code(errno, std::generic_category()));
  }
  auto since = std::chrono::seconds(info.st_atim.tv_sec) + std::chrono::nanoseconds(info.st_atim.tv_nsec);
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

int64_t WholeDaysBetween(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
  // Floor keeps part days out: 119 days and 23 hours count as 119. A time half an hour ahead of
  // `to` gives -1, not 0.
  return std::chrono::floor<std::chrono::days>(to - from).count();
}

bool Clean(const fs::path& folder, std::chrono::system_clock::time_point now, int maxAgeDays) {
  try {
    std::vector<fs::path> folders;
    std::vector<fs::path> files;
    // Entries are listed first and deleted later, as changing a folder during iteration may or may
    // not show in the iterator.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      // symlink_status does not follow links, so a link to a folder lands among the files.
      if (entry.symlink_status().type() == fs::file_type::directory) {
        folders.push_back(entry.path());
      } else {
        files.push_back(entry.path());
      }
    }
    for (const fs::path& sub : folders) {
      if (Clean(sub, now, maxAgeDays)) fs::remove(sub);
    }
    for (const fs::path& file : files) {
      if (WholeDaysBetween(LastAccess(file), now) >= maxAgeDays) fs::remove(file);
    }
    return fs::is_empty(folder);
  } catch (const fs::filesystem_error& e) {
    log::Warning("Skipping folder " + folder.string() + " (" + e.code().message() + ")");
  } catch (const std::exception& e) {
    log::Warning("Skipping folder " + folder.string() + " (" + e.what() + ")");
  }
  // After an error the folder counts as not empty, so the parent keeps it and moves on.
  return false;
}

}  // namespace

bool CleanCacheFolder(const fs::path& folder, std::chrono::system_clock::time_point now, int maxAgeDays) {
  return Clean(folder, now, maxAgeDays);
}

}  // namespace kx::ResourceLoading
