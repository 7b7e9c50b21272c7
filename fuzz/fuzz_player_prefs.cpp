// links: kx_platform kx_json
// Arbitrary bytes as a stored-preferences file: loading must never crash,
// and whatever was loaded must come back equal after a save and a reload.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"

namespace {

namespace fs = std::filesystem;

// Every call returns the same temporary folder, made on the first one. That call also turns off
// the log's stderr output, since this target defines no initializer to do it.
const fs::path& Folder() {
  static const fs::path* folder = [] {
    kx::log::SetStderrEnabled(false);
    std::string pattern = (fs::temp_directory_path() / "kx-fuzz-prefs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return new fs::path(pattern);  // never destroyed: the exit handler below uses it
  }();
  // The comma expression lets a static's one-time initialisation register the exit handler, so the
  // folder is removed once however many inputs ran.
  static const bool cleanup = (std::atexit([] {
                                 std::error_code ec;
                                 fs::remove_all(*folder, ec);
                               }),
                               true);
  (void)cleanup;
  return *folder;
}

// NaN compares unequal even to itself, so a pair of NaN floats has to count as a match. The index
// check comes first because std::get throws when b holds another type.
bool SameValue(const kx::platform::PlayerPrefs::Value& a, const kx::platform::PlayerPrefs::Value& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a)) {
    float g = std::get<float>(b);
    return (std::isnan(*f) && std::isnan(g)) || *f == g;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = Folder() / kx::platform::PlayerPrefs::kFileName;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Folder(), ec)) fs::remove(entry.path(), ec);
  {
    // The inner scope closes the stream, so the bytes are flushed before the file is loaded.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  kx::platform::PlayerPrefs loaded(file);
  auto before = loaded.Snapshot();
  if (!loaded.Save()) std::abort();
  auto after = kx::platform::PlayerPrefs(file).Snapshot();

  // Equal sizes must be settled first: the loop tests only a against its end, and b would run past
  // its own.
  if (before.size() != after.size()) std::abort();
  for (auto a = before.begin(), b = after.begin(); a != before.end(); ++a, ++b)
    if (a->first != b->first || !SameValue(a->second, b->second)) std::abort();
  return 0;
}
