// links: kx_resources
// Arbitrary image URIs and title ids, as the console sends them, through
// the resolution and the disk cache names. The cache path always lies two
// levels below the cache folder, with names that are neither empty nor
// "." or ".." and hold no separator; distinct title ids give distinct
// folder names.
//
// Input: title id, "\n", another title id, "\n", the URI; the first byte's
// low bit says whether a console (with a pairing URL) is connected.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "network/console/console_server.h"
#include "platform/log/log.h"
#include "resources/images/image_uri.h"

namespace {

using namespace kx::ResourceLoading;

std::string_view NextField(std::string_view& rest) {
  const size_t end = rest.find('\n');
  std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

void CheckName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool connected = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string titleId(NextField(rest));
  const std::string otherId(NextField(rest));
  const std::string_view uri = rest;

  const std::string folder = CacheFolderName(titleId);
  CheckName(folder);
  if (otherId != titleId && CacheFolderName(otherId) == folder) std::abort();

  kx::ConsoleServer console;
  console.PairingUrl = "https://127.0.0.1:8443";
  console.TitleId = titleId;
  const kx::ConsoleServer* server = connected ? &console : nullptr;
  (void)HasScheme(uri);
  (void)IsNoImage(uri);
  const std::string resolved = ResolveImageUri(uri, server).value_or(std::string(uri));
  CheckName(CacheFileName(resolved));

  const std::filesystem::path root = "/cache";
  const std::filesystem::path path = DiskCachePath(root, resolved, server);
  if (path.parent_path().parent_path() != root) std::abort();
  CheckName(path.filename().string());
  CheckName(path.parent_path().filename().string());
  return 0;
}
