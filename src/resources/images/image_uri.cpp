/*
 * Sorts image URIs into their forms and turns them into names for the disk cache. ResolveImageUri
 * gives the absolute form, which DiskCachePath then joins with a folder named after the console's
 * title id. The functions keep no state and never touch the disk.
 */
#include "resources/images/image_uri.h"

namespace kx::ResourceLoading {
namespace {

bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsSafeNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

void AppendEscaped(std::string& out, unsigned char c) {
  // The parameter is unsigned so that a byte above 0x7F gives a valid index: 0xE9 becomes "%E9".
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

}  // namespace

bool HasScheme(std::string_view uri) {
  size_t i = 0;
  while (i < uri.size() && IsWordCharacter(uri[i])) ++i;
  return i > 0 && uri.substr(i).starts_with("://");
}

bool IsNoImage(std::string_view uri) { return uri.empty() || uri == kNoImage; }

std::optional<std::string> ResolveImageUri(std::string_view uri, const ConsoleServer* resourceServer) {
  if (HasScheme(uri)) return std::string(uri);
  if (!resourceServer || !resourceServer->PairingUrl || resourceServer->PairingUrl->empty()) return std::nullopt;
  // Joined as they are, with no slash added or removed.
  return *resourceServer->PairingUrl + std::string(uri);
}

std::string CacheFolderName(std::string_view titleId) {
  // No other id can give this name, as any other "%" is followed by two hex digits.
  if (titleId.empty()) return "%empty";
  std::string out;
  const bool onlyDots = titleId == "." || titleId == "..";
  for (char c : titleId) {
    // "%" is itself escaped, which keeps names distinct: "a/b" gives "a%2Fb", while "a%2Fb" gives
    // "a%252Fb". The id ".." becomes "%2E%2E", but "a.b" stays.
    if (IsSafeNameCharacter(c) && !(onlyDots && c == '.')) {
      out += c;
    } else {
      AppendEscaped(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

// "img/a.png?v=2" becomes "img_a.png_v=2". An empty name gives "_" and ".." gives "___".
std::string CacheFileName(std::string_view resolvedUri) {
  std::string name(resolvedUri);
  for (char& c : name) {
    // A NUL would end the name early in the system's calls, so that
    // "a\0b" and "a\0c" shared the file "a" (and "\0" named the folder).
    if (c == '/' || c == '\\' || c == ':' || c == '?' || c == '\0') c = '_';
  }
  // Only a console's odd pairing URL could make these; they name folders.
  if (name.empty() || name == "." || name == "..") name = "_" + std::string(name.size(), '_');
  return name;
}

std::filesystem::path DiskCachePath(const std::filesystem::path& cacheFolder, std::string_view resolvedUri,
                                    const ConsoleServer* resourceServer) {
  // The folder follows the console, not the URI, so one web picture may be cached under several
  // titles.
  const std::string folder =
      resourceServer && resourceServer->TitleId ? CacheFolderName(*resourceServer->TitleId) : std::string("Other");
  return cacheFolder / folder / CacheFileName(resolvedUri);
}

}  // namespace kx::ResourceLoading
