// Text utilities used on localized texts and on texts the console sends:
// marker removal, placeholder filling, ellipsis, the score, calorie and rank
// formats, IPv4 text checking and "time ago" phrases.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "localization/custom_values.h"
#include "platform/text/text_style.h"

namespace kx {

class StringProcessor {
 public:
  using UtcTime = std::chrono::system_clock::time_point;

  // Deletes each "[" up to the next "]" and the whitespace after it (colour
  // spans, icons, unfilled placeholders). A "[" without a "]" stays.
  static std::string removeMarkers(std::string_view text);

  // Spells every "[var:" in any letter case as "[var:", then replaces each
  // "[var:KEY]" by its value, key by key in the order given (keys match
  // exactly).
  static std::string formatCustomizableString(std::string_view text, const CustomValues& values);

  // The text when it measures narrower than `maxWidth` pixels in `style`;
  // otherwise its longest prefix (whole characters, grown one at a time)
  // that fits in `maxWidth` less the width of "...", followed by "...".
  static std::string applyEllipsis(std::string_view text, const text::TextStyle& style, float maxWidth);

  // French grouping whatever the phone's language: groups of three digits
  // separated by U+202F (narrow no-break space), no decimals, "-" in front
  // of negative numbers. 1234567 gives "1 234 567".
  static std::string formatScore(int64_t score);

  // Two decimals after a point, no grouping; halves round away from zero.
  static std::string formatCalories(double value);

  // The rank followed by its localized suffix: 1st, 2nd, 3rd, then "th"
  // for every other rank (11th, 21th).
  static std::string makeRankString(int32_t rank);

  // The text without surrounding whitespace when it is four groups of 1 to
  // 3 digits separated by "." with an optional ":" and 1 to 5 digits; no
  // value otherwise. The groups are not range-checked.
  static std::optional<std::string> parseIPAddress(std::string_view text);

  // "3 day(s) ago" and the like for a past UTC time, never under a minute.
  static std::string GetLocalizedDateDifference(UtcTime date);
  static std::string GetLocalizedDateDifference(UtcTime date, UtcTime now);

  // Where "now" comes from (tests set a fixed time); null restores the
  // system clock.
  static void SetUtcClock(std::function<UtcTime()> clock);
  static UtcTime UtcNow();
};

}  // namespace kx
