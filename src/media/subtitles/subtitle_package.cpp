/*
 * Reads and writes SubRip text and finds the cue for a moment in time. Parse moves one Reader over
 * the text and hands it to ReadCue for each cue, which takes the number, the timestamp line and
 * the text in that order. A failure in any helper travels up as none or false, and Parse then
 * drops the whole package. Stringify and FormatDuration go the other way and share the two-digit
 * helper.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "media/subtitles/subtitle.h"

namespace kx {
namespace {

bool IsWhitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
// Only characters that may stand in a time, so a run ends by itself at a blank or at the dash of
// the arrow.
bool IsTimeCharacter(char c) { return c == ':' || c == ',' || (c >= '0' && c <= '9'); }
// The blanks a decimal integer may have around it.
bool IsNumberBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A cursor over text it does not own: the lines and runs it returns are views, valid only as long
// as the caller's text. The position never passes the end, which keeps the size subtraction in
// remaining from wrapping.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  size_t remaining() const { return text_.size() - pos_; }

  void SkipWhitespace() {
    while (!AtEnd() && IsWhitespace(text_[pos_])) ++pos_;
  }

  // Up to the next line feed, which is passed; one carriage return before
  // it (or at the very end of the text) is not part of the line.
  std::string_view ReadLine() {
    const size_t start = pos_;
    const size_t feed = text_.find('\n', pos_);
    std::string_view line;
    // The last line may lack a line feed. At the very end this yields an empty line, which is what
    // stops the text loop in ReadCue.
    if (feed == std::string_view::npos) {
      line = text_.substr(start);
      pos_ = text_.size();
    } else {
      line = text_.substr(start, feed - start);
      pos_ = feed + 1;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  // Moves only on a full match; on a mismatch the position stays where it was.
  bool Consume(std::string_view expected) {
    if (remaining() < expected.size() || text_.substr(pos_, expected.size()) != expected) return false;
    pos_ += expected.size();
    return true;
  }

  // The longest run of time characters.
  std::string_view ReadTimeRun() {
    const size_t start = pos_;
    while (!AtEnd() && IsTimeCharacter(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Accepts blanks around the number and one sign, so " +7 " gives 7, while an empty line, a lone
// sign or "7a" gives none.
std::optional<int32_t> ParseSequenceNumber(std::string_view line) {
  size_t i = 0;
  size_t end = line.size();
  while (i < end && IsNumberBlank(line[i])) ++i;
  while (end > i && IsNumberBlank(line[end - 1])) --end;
  bool negative = false;
  if (i < end && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  if (i == end) return std::nullopt;
  int64_t value = 0;
  for (; i < end; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    value = value * 10 + (line[i] - '0');
    // One more than the largest int32 is let through, since -2147483648 is valid. Testing at each
    // digit also keeps a long row of digits from overflowing value.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // Turns away 2147483648 when it had no minus sign.
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Digits from `pos` as a number no larger than `limit`; at least one digit.
std::optional<int64_t> ReadComponent(std::string_view text, size_t& pos, int64_t limit) {
  const size_t start = pos;
  int64_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    // Tested per digit, so the value cannot overflow. Leading zeros are fine: "007" is 7.
    if (value > limit) return std::nullopt;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

// hours ":" minutes ":" seconds, then optionally "," and 1 to 7 digits.
std::optional<SubtitleTime> ParseTime(std::string_view run) {
  size_t pos = 0;
  auto hours = ReadComponent(run, pos, 23);
  // The size test comes before the read, so a run that stops after the hours fails instead of
  // reading past its end.
  if (!hours || pos >= run.size() || run[pos++] != ':') return std::nullopt;
  auto minutes = ReadComponent(run, pos, 59);
  if (!minutes || pos >= run.size() || run[pos++] != ':') return std::nullopt;
  auto seconds = ReadComponent(run, pos, 59);
  if (!seconds) return std::nullopt;
  int64_t milliseconds = 0;
  if (pos < run.size()) {
    if (run[pos++] != ',') return std::nullopt;
    const size_t start = pos;
    while (pos < run.size() && run[pos] >= '0' && run[pos] <= '9') ++pos;
    const size_t digits = pos - start;
    if (digits == 0 || digits > 7 || pos != run.size()) return std::nullopt;
    // Takes the first three digits and fills up with zeros: ",5" gives 500 ms, ",05" gives 50 ms
    // and ",1234567" gives 123 ms. Further digits are cut off, not rounded.
    for (size_t i = 0; i < 3; ++i) milliseconds = milliseconds * 10 + (i < digits ? run[start + i] - '0' : 0);
  }
  return std::chrono::hours(*hours) + std::chrono::minutes(*minutes) + std::chrono::seconds(*seconds) +
         std::chrono::milliseconds(milliseconds);
}

// The cue is written only after both times have been read. SkipWhitespace also passes line feeds,
// so blank lines before the times do no harm, and the arrow needs no blanks around it.
bool ReadTimestampLine(Reader& reader, Subtitle& cue) {
  reader.SkipWhitespace();
  if (reader.AtEnd()) return false;
  auto start = ParseTime(reader.ReadTimeRun());
  if (!start) return false;
  reader.SkipWhitespace();
  if (reader.AtEnd() || !reader.Consume("-->")) return false;
  reader.SkipWhitespace();
  if (reader.AtEnd()) return false;
  auto end = ParseTime(reader.ReadTimeRun());
  if (!end) return false;
  reader.ReadLine();  // position information, if any
  cue.StartTime = *start;
  cue.EndTime = *end;
  return true;
}

// Expects the reader on the number's line, which Parse ensures by skipping whitespace first.
bool ReadCue(Reader& reader, Subtitle& cue) {
  auto number = ParseSequenceNumber(reader.ReadLine());
  if (!number) return false;
  cue.SequenceNumber = *number;
  if (!ReadTimestampLine(reader, cue)) return false;
  // The first text line is taken even when empty, so a cue that Stringify wrote without text reads
  // back without text. After that, an empty line ends the cue; a line holding only spaces does
  // not.
  cue.Text = std::string(reader.ReadLine());
  while (true) {
    std::string_view line = reader.ReadLine();
    if (line.empty()) break;
    cue.Text += '\n';
    cue.Text += line;
  }
  return true;
}

// Writes the last two digits only, so callers reduce the value first.
void AppendTwoDigits(std::string& out, int64_t value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// hh:mm:ss,fff with the hours of the day.
void AppendSrtTime(std::string& out, SubtitleTime time) {
  int64_t ms = time.count();
  if (ms < 0) {
    out += '-';
    ms = -ms;
  }
  // Hours wrap at a day: 25 hours are written as 01.
  AppendTwoDigits(out, ms / 3'600'000 % 24);
  out += ':';
  AppendTwoDigits(out, ms / 60'000 % 60);
  out += ':';
  AppendTwoDigits(out, ms / 1000 % 60);
  out += ',';
  // The fraction is one digit and then two: 1234 ms leaves 234, written as "2" and "34".
  out += static_cast<char>('0' + ms % 1000 / 100);
  AppendTwoDigits(out, ms % 100);
}

}  // namespace

std::optional<SubtitlePackage> SubtitlePackage::Parse(std::string_view text) {
  SubtitlePackage package;
  Reader reader(text);
  while (true) {
    // Passes extra empty lines between cues and trailing ones, so they do not start a cue that
    // would fail.
    reader.SkipWhitespace();
    if (reader.AtEnd()) break;
    Subtitle cue;
    if (!ReadCue(reader, cue)) return std::nullopt;
    package.Subtitles.push_back(std::move(cue));
  }
  return package;
}

const Subtitle* SubtitlePackage::FindSubtitle(std::chrono::duration<double> time) const {
  // The empty test has to come first, as front and back need an element.
  if (Subtitles.empty() || time < Subtitles.front().StartTime || time >= Subtitles.back().EndTime) return nullptr;
  // Walks to the last cue that has started. With cues of 1 to 3 s and 5 to 6 s, 3.5 s stops at the
  // first, which has ended, so the result is null; 5 s gives the second. Where cues overlap, the
  // later start wins. The pointer is into Subtitles and lasts until that vector changes.
  size_t i = 0;
  while (i + 1 < Subtitles.size() && Subtitles[i + 1].StartTime <= time) ++i;
  return time < Subtitles[i].EndTime ? &Subtitles[i] : nullptr;
}

std::string SubtitlePackage::Stringify(const SubtitlePackage& package) {
  std::string out;
  for (const Subtitle& cue : package.Subtitles) {
    out += std::to_string(cue.SequenceNumber);
    out += '\n';
    AppendSrtTime(out, cue.StartTime);
    out += " --> ";
    AppendSrtTime(out, cue.EndTime);
    out += '\n';
    out += cue.Text;
    // One line feed ends the text, the other makes the empty line that ends the cue for ReadCue.
    out += "\n\n";
  }
  return out;
}

// For example, 90061500 ms is one day, 1 h, 1 min and 1.5 s, written "1.01:01:01.5000000".
std::string FormatDuration(SubtitleTime time) {
  std::string out;
  int64_t ms = time.count();
  if (ms < 0) {
    out += '-';
    ms = -ms;
  }
  if (const int64_t days = ms / 86'400'000; days > 0) {
    out += std::to_string(days);
    out += '.';
  }
  AppendTwoDigits(out, ms / 3'600'000 % 24);
  out += ':';
  AppendTwoDigits(out, ms / 60'000 % 60);
  out += ':';
  AppendTwoDigits(out, ms / 1000 % 60);
  if (const int64_t fraction = ms % 1000; fraction != 0) {
    out += '.';
    out += static_cast<char>('0' + fraction / 100);
    AppendTwoDigits(out, fraction % 100);
    // Milliseconds fill three of the seven fraction digits. A whole second has no fraction at all.
    out += "0000";
  }
  return out;
}

std::string Subtitle::ToString() const {
  return "Subtitle #" + std::to_string(SequenceNumber) + " (" + FormatDuration(StartTime) + " -> " +
         FormatDuration(EndTime) + "):\n" + Text;
}

}  // namespace kx
