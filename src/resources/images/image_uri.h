// The forms of an image URI and where a downloaded image is cached on disk.
//
//   null, "" or "none://"   no image
//   "local://" + path       a picture built into the app
//   <scheme>"://"...        an absolute URL (http or https)
//   anything else           a path on the connected console, appended to its
//                           pairing URL
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "network/console/console_server.h"

namespace kx::ResourceLoading {

inline constexpr std::string_view kLocalProtocol = "local://";
inline constexpr std::string_view kNoImage = "none://";

// One or more word characters (letters, digits, "_") followed by "://".
bool HasScheme(std::string_view uri);
bool IsNoImage(std::string_view uri);

// The URI with the console's pairing URL in front when it has no scheme;
// no value for a relative URI without a console (or one without a URL).
std::optional<std::string> ResolveImageUri(std::string_view uri, const ConsoleServer* resourceServer);

// The name of a console's cache sub-folder, safe whatever the title id
// holds: every byte outside [A-Za-z0-9._-] (and "%") is written as "%XX",
// "." and ".." have their dots encoded, and an empty id becomes "%empty".
// Distinct ids give distinct names, and none leaves the cache folder.
std::string CacheFolderName(std::string_view titleId);
// The full URI with every "/", "\", ":", "?" and NUL replaced by "_" (and a
// name of only dots, or none, by underscores).
std::string CacheFileName(std::string_view resolvedUri);
// cache folder / the console's folder ("Other" without a console or title
// id) / CacheFileName.
std::filesystem::path DiskCachePath(const std::filesystem::path& cacheFolder, std::string_view resolvedUri,
                                    const ConsoleServer* resourceServer);

}  // namespace kx::ResourceLoading
