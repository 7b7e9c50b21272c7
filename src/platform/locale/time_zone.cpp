/*
 * Finds the time zone id by asking a chain of sources and returning the first non-empty answer.
 * The only shared state is the installed provider, guarded by gMutex; the host's settings are read
 * anew on each call that gets that far.
 */
#include "platform/locale/time_zone.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>

namespace kx::platform {
namespace {

std::mutex gMutex;
TimeZoneProvider gProvider;

}  // namespace

void SetTimeZoneProvider(TimeZoneProvider provider) {
  std::lock_guard lock(gMutex);
  gProvider = std::move(provider);
}

std::optional<std::string> DefaultTimeZoneId() {
  TimeZoneProvider provider;
  {
    std::lock_guard lock(gMutex);
    // The provider is copied out and called without the lock, so a slow one blocks nobody and one
    // that calls SetTimeZoneProvider does not deadlock.
    provider = gProvider;
  }
  if (provider) {
    std::optional<std::string> id = provider();
    if (id && !id->empty()) return id;
  }
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    // A leading colon is POSIX syntax and not part of the id: ":Europe/Paris" gives
    // "Europe/Paris", and a lone ":" falls through to the files.
    std::string id = tz[0] == ':' ? tz + 1 : tz;
    if (!id.empty()) return id;
  }
  std::ifstream file("/etc/timezone");
  std::string line;
  if (file && std::getline(file, line) && !line.empty()) return line;
  std::error_code ec;
  // Fails when /etc/localtime is a plain file, which names no zone. A link to
  // "/usr/share/zoneinfo/Europe/Paris" gives "Europe/Paris".
  const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    const std::string text = target.string();
    const std::string marker = "zoneinfo/";
    if (const size_t at = text.find(marker); at != std::string::npos && at + marker.size() < text.size()) {
      return text.substr(at + marker.size());
    }
  }
  return std::nullopt;
}

}  // namespace kx::platform
