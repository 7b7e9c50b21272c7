/*
 * Cleans, fills, shortens and checks texts, and turns scores, calories, ranks and dates into text.
 * Ranks and date differences go through LocalizationManager::TryGetLocalizedString, handing over
 * an English wording for when no manager exists. The methods are static, and the only state that
 * changes between calls is the replaceable clock, guarded by a mutex. Placeholders must be filled
 * before markers are removed, since removal deletes whatever still stands in brackets.
 */
#include "localization/string_processor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "localization/localization_manager.h"
#include "localization/string_ids.h"
#include "platform/text/text_measurer.h"
#include "platform/text/utf8.h"

namespace kx {
namespace {

// The separator of digit groups in the French number format of current
// culture data: U+202F NARROW NO-BREAK SPACE.
constexpr std::string_view kFrenchGroupSeparator = "\xE2\x80\xAF";
constexpr std::string_view kEllipsis = "...";

// White space as the console's and the table's texts use it: ASCII, NEL and
// the Unicode space separators (no-break and ideographic spaces included).
bool IsSpace(char32_t cp) {
  return cp == U' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Works in byte offsets but steps by whole code points, so the result never falls inside a
// multi-byte space.
size_t SkipSpaces(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    const text::CodePoint cp = text::DecodeOne(text, pos);
    if (!IsSpace(cp.value)) break;
    pos += cp.length;
  }
  return pos;
}

// The end moves only past a non-space character, so inner spaces stay, trailing ones drop, and
// text made of spaces alone gives an empty view.
std::string_view Trim(std::string_view text) {
  const size_t begin = SkipSpaces(text, 0);
  size_t end = begin;
  for (size_t pos = begin; pos < text.size();) {
    const text::CodePoint cp = text::DecodeOne(text, pos);
    pos += cp.length;
    if (!IsSpace(cp.value)) end = pos;
  }
  return text.substr(begin, end - begin);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The search resumes after each hit in the source, so inserted text is not scanned again. `from`
// must not be empty: it would match at the same position forever.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// 1 to `most` digits at `pos`; advances `pos` past them.
bool Digits(std::string_view text, size_t& pos, size_t most) {
  // Counts the whole run before judging it, so "1234" with a limit of 3 fails instead of leaving
  // "4" behind. `pos` moves even on failure.
  size_t count = 0;
  while (pos < text.size() && IsDigit(text[pos])) ++pos, ++count;
  return count >= 1 && count <= most;
}

struct ClockState {
  std::mutex mutex;
  std::function<StringProcessor::UtcTime()> clock;
};

// A function-local static is built at first use, so the clock can be set even during static
// initialization.
ClockState& Clock() {
  static ClockState state;
  return state;
}

}  // namespace

// A marker ends at the first "]", so markers do not nest: "[a[b]c" leaves "c", and
// "[icon:GEN-VALIDATE] Start!" gives "Start!".
std::string StringProcessor::removeMarkers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('[', pos);
    if (open == std::string_view::npos) break;
    const size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    pos = SkipSpaces(text, close + 1);
  }
  out.append(text.substr(pos));
  return out;
}

std::string StringProcessor::formatCustomizableString(std::string_view text, const CustomValues& values) {
  std::string normalized(text);
  constexpr std::string_view kVar = "[var:";
  // The size check keeps the prefix comparison inside the string, and the replacement has the same
  // length, so positions stay valid.
  for (size_t pos = normalized.find('['); pos != std::string::npos && pos + kVar.size() <= normalized.size();
       pos = normalized.find('[', pos + 1)) {
    bool match = true;
    for (size_t i = 1; i < kVar.size() && match; ++i) match = Lower(normalized[pos + i]) == kVar[i];
    if (match) normalized.replace(pos, kVar.size(), kVar);
  }
  // Each key runs over the result of the previous ones, so a value containing the placeholder of a
  // later key gets that filled too. Placeholders without a value remain.
  for (const auto& [key, value] : values)
    normalized = ReplaceAll(normalized, std::string(kVar) + key + "]", value);
  return normalized;
}

std::string StringProcessor::applyEllipsis(std::string_view text, const text::TextStyle& style, float maxWidth) {
  text::TextMeasurer& measurer = text::TextMeasurer::Default();
  // widths[i] is the width of the first i characters, as measuring that
  // prefix on its own gives, so growing the prefix costs nothing more.
  const std::vector<float> widths = measurer.MeasurePrefixWidths(text, style);
  if (widths.back() < maxWidth) return std::string(text);

  const float limit = maxWidth - measurer.MeasureTextWidth(kEllipsis, style);
  const std::vector<size_t> boundaries = text::CharacterBoundaries(text);
  size_t keep = 0;
  // Widths and boundaries share the character index, and boundaries turn it into a byte offset, so
  // no UTF-8 sequence is cut. If not even the first character fits, the result is "..." alone.
  for (size_t i = 1; i < boundaries.size() && widths[i] <= limit; ++i) keep = boundaries[i];
  std::string out(text.substr(0, keep));
  out.append(kEllipsis);
  return out;
}

std::string StringProcessor::formatScore(int64_t score) {
  // Through the unsigned magnitude so that the most negative value works too.
  const uint64_t magnitude = score < 0 ? 0 - static_cast<uint64_t>(score) : static_cast<uint64_t>(score);
  const std::string digits = std::to_string(magnitude);
  std::string out = score < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // Separates when the digits left are a multiple of three: 1234567 breaks with 6 and with 3
    // left. The i > 0 test keeps 123456 from starting with a separator.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.append(kFrenchGroupSeparator);
    out += digits[i];
  }
  return out;
}

std::string StringProcessor::formatCalories(double value) {
  // Must come before the digit work, because printf writes these values without the exponent that
  // strchr looks for below.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

  // The value to 15 significant digits, then rounded at the second decimal
  // with halves away from zero: 2.675 (stored as 2.67499999...) gives 2.68
  // as the decimal text suggests, and the binary noise below the 15th digit
  // never shows.
  char scientific[32];
  // Gives one digit, the point, 14 digits and the exponent: 2.675 becomes "2.67500000000000e+00".
  // The copy below skips the point.
  std::snprintf(scientific, sizeof scientific, "%.14e", std::fabs(value));
  std::string significant;
  significant += scientific[0];
  significant.append(scientific + 2, 14);
  const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);

  // Digits of the number with the point after `integerDigits` of them.
  std::string digits = significant;
  int integerDigits = exponent + 1;
  // Values under 1 get leading zeros so that one integer digit exists: 0.05 has exponent -2, so
  // two zeros go in front and the digits read "005...".
  if (integerDigits <= 0) {
    digits.insert(0, static_cast<size_t>(1 - integerDigits), '0');
    integerDigits = 1;
  }
  const size_t kept = static_cast<size_t>(integerDigits) + 2;
  // Large values can have fewer digits than needed; zeros fill up to the rounding digit at index
  // `kept`, which is read next.
  if (digits.size() < kept + 1) digits.append(kept + 1 - digits.size(), '0');
  const bool roundUp = digits[kept] >= '5';
  digits.resize(kept);
  if (roundUp) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // Every digit was a 9, so the carry needs a new place: 9.999 keeps "999", turns into "000",
    // then "1000" with two integer digits, giving "10.00".
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++integerDigits;
    } else {
      ++digits[i - 1];
    }
  }

  // Tested after rounding, so -0.001 gives "0.00" without a minus sign.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out = value < 0 && !zero ? "-" : "";
  out.append(digits, 0, static_cast<size_t>(integerDigits));
  out += '.';
  out.append(digits, static_cast<size_t>(integerDigits), 2);
  return out;
}

std::string StringProcessor::makeRankString(int32_t rank) {
  int32_t id = StringId::RankSuffixOther;
  std::string_view english = "th";
  if (rank == 1) id = StringId::RankSuffixFirst, english = "st";
  if (rank == 2) id = StringId::RankSuffixSecond, english = "nd";
  if (rank == 3) id = StringId::RankSuffixThird, english = "rd";
  return std::to_string(rank) + LocalizationManager::TryGetLocalizedString(id, english);
}

std::optional<std::string> StringProcessor::parseIPAddress(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  size_t pos = 0;
  for (int group = 0; group < 4; ++group) {
    if (group > 0) {
      if (pos >= trimmed.size() || trimmed[pos] != '.') return std::nullopt;
      ++pos;
    }
    // Digits moves `pos` past the group, so the next round expects the "." right there.
    if (!Digits(trimmed, pos, 3)) return std::nullopt;
  }
  if (pos < trimmed.size() && trimmed[pos] == ':') {
    ++pos;
    if (!Digits(trimmed, pos, 5)) return std::nullopt;
  }
  if (pos != trimmed.size()) return std::nullopt;
  return std::string(trimmed);
}

std::string StringProcessor::GetLocalizedDateDifference(UtcTime date) {
  return GetLocalizedDateDifference(date, UtcNow());
}

std::string StringProcessor::GetLocalizedDateDifference(UtcTime date, UtcTime now) {
  using namespace std::chrono;
  // Future dates and spans under a minute become one minute, so the last branch below never shows
  // 0.
  const auto span = std::max<system_clock::duration>(now - date, minutes(1));
  const int64_t days = duration_cast<hours>(span).count() / 24;
  const int64_t hoursPart = duration_cast<hours>(span).count() % 24;
  const int64_t minutesPart = duration_cast<minutes>(span).count() % 60;

  int64_t count;
  int32_t id;
  std::string_view english;
  // The largest unit that fits wins and the rest is cut off: 29 days give 4 weeks, and 360 days
  // give 12 months because years start at 365.
  if (days >= 365) {
    count = days / 365, id = StringId::YearsAgo, english = "[var:TIME_UNIT] year(s) ago";
  } else if (days >= 30) {
    count = days / 30, id = StringId::MonthsAgo, english = "[var:TIME_UNIT] month(s) ago";
  } else if (days >= 7) {
    count = days / 7, id = StringId::WeeksAgo, english = "[var:TIME_UNIT] week(s) ago";
  } else if (days >= 1) {
    count = days, id = StringId::DaysAgo, english = "[var:TIME_UNIT] day(s) ago";
  } else if (hoursPart >= 1) {
    count = hoursPart, id = StringId::HoursAgo, english = "[var:TIME_UNIT] hour(s) ago";
  } else {
    count = minutesPart, id = StringId::MinutesAgo, english = "[var:TIME_UNIT] minute(s) ago";
  }
  const CustomValues values = {{"TIME_UNIT", std::to_string(count)}};
  return LocalizationManager::TryGetLocalizedString(id, english, &values);
}

void StringProcessor::SetUtcClock(std::function<UtcTime()> clock) {
  ClockState& state = Clock();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.clock = std::move(clock);
}

StringProcessor::UtcTime StringProcessor::UtcNow() {
  std::function<UtcTime()> clock;
  {
    ClockState& state = Clock();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Copied under the lock but called after its release, so a clock that itself calls SetUtcClock
    // does not deadlock.
    clock = state.clock;
  }
  return clock ? clock() : std::chrono::system_clock::now();
}

}  // namespace kx
