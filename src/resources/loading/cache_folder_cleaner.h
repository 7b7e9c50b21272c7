// Start-up cleaning of the image cache folder: files nobody read for a long
// time go, and so do the sub-folders that this leaves empty. The folder
// itself always stays.
//
// Threading: any thread (it only touches the file system and the log).
#pragma once

#include <chrono>
#include <filesystem>

namespace kx::ResourceLoading {

inline constexpr int kCacheFileMaxAgeDays = 120;

// Cleans `folder` and everything below it, judging each file by its last
// access time against `now`: one whose age in whole days is `maxAgeDays` or
// more is deleted. A sub-folder left empty is deleted. A folder that cannot
// be read or cleaned is logged ("Skipping folder <path> (<reason>)") and
// kept, and the rest goes on. Symbolic links are judged as files and never
// followed. Returns whether `folder` now holds nothing.
bool CleanCacheFolder(const std::filesystem::path& folder, std::chrono::system_clock::time_point now,
                      int maxAgeDays = kCacheFileMaxAgeDays);

}  // namespace kx::ResourceLoading
