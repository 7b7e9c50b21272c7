// Subtitles of a video in the SubRip (SRT) text form: the cues, the reader
// and writer of the text, and the lookup of the cue to show at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Cue times are kept to the millisecond, the precision SRT writes.
using SubtitleTime = std::chrono::milliseconds;

struct Subtitle {
  int32_t SequenceNumber = 0;
  SubtitleTime StartTime{0};
  SubtitleTime EndTime{0};
  // Lines joined with "\n".
  std::string Text;

  // "Subtitle #<number> (<start> -> <end>):\n<text>", times in the form
  // [-][d.]hh:mm:ss[.fffffff].
  std::string ToString() const;

  bool operator==(const Subtitle&) const = default;
};

class SubtitlePackage {
 public:
  // In file order; FindSubtitle expects ascending start times.
  std::vector<Subtitle> Subtitles;

  // The cues of an SRT text; an empty or blank text gives no cues. None
  // when any cue is malformed: a sequence number that is not a decimal
  // integer, or a timestamp line that is not "<start> --> <end>" with times
  // written hh:mm:ss,fff (hours below 24; the fraction may have 1 to 7
  // digits, and is kept to the millisecond). Carriage returns before line
  // feeds are ignored; text after the end time is ignored.
  static std::optional<SubtitlePackage> Parse(std::string_view text);

  // The cue to show at `time`, or null: before the first start, at or after
  // the last end, or in a gap between cues.
  const Subtitle* FindSubtitle(std::chrono::duration<double> time) const;

  // SRT text: each cue as its number, "hh:mm:ss,fff --> hh:mm:ss,fff", its
  // text and an empty line, each line ended by "\n". Whole days of a time
  // are not written.
  static std::string Stringify(const SubtitlePackage& package);

  bool operator==(const SubtitlePackage&) const = default;
};

// The duration form of Subtitle::ToString: [-][d.]hh:mm:ss[.fffffff].
std::string FormatDuration(SubtitleTime time);

}  // namespace kx
