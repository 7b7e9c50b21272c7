// links: kx_media
//
// Any bytes as SRT text: the reader never crashes, and a package it reads
// is written and read back unchanged. The one form SRT cannot carry back is
// a text line that still ends with a carriage return after the reader
// dropped the one before its line feed (the input had "\r\r\n"): written
// out, that return is taken for a line end. Such packages are only checked
// not to crash.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "media/subtitles/subtitle.h"

namespace {

bool HasLineEndingInReturn(const kx::SubtitlePackage& package) {
  for (const kx::Subtitle& cue : package.Subtitles) {
    std::string_view text = cue.Text;
    size_t start = 0;
    while (true) {
      const size_t feed = text.find('\n', start);
      std::string_view line = text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
      if (!line.empty() && line.back() == '\r') return true;
      if (feed == std::string_view::npos) break;
      start = feed + 1;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<kx::SubtitlePackage> package = kx::SubtitlePackage::Parse(text);
  if (!package) return 0;

  for (const kx::Subtitle& cue : package->Subtitles) {
    (void)cue.ToString();
    (void)package->FindSubtitle(cue.StartTime);
    (void)package->FindSubtitle(cue.EndTime);
  }

  const std::string written = kx::SubtitlePackage::Stringify(*package);
  std::optional<kx::SubtitlePackage> again = kx::SubtitlePackage::Parse(written);
  if (HasLineEndingInReturn(*package)) return 0;
  if (!again || !(*again == *package)) std::abort();
  if (kx::SubtitlePackage::Stringify(*again) != written) std::abort();
  return 0;
}
