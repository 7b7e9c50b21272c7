/*
 * Formats seconds as a clock text, rounding first and splitting into fields afterwards, so 3599.6
 * becomes "01:00:00".
 */
#include "media/video/video_time_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx {

std::string VideoTimeText(double seconds) {
  // Infinity and NaN have no whole-number form, so they show as zero.
  if (!std::isfinite(seconds)) seconds = 0;
  const long long total = std::llrint(std::nearbyint(seconds));  // round-half-even in the default mode
  const long long magnitude = std::llabs(total);
  // The sign comes from the rounded value, so -0.4 gives "00:00" without a minus.
  const char* sign = total < 0 ? "-" : "";
  char text[48];
  if (magnitude >= 3600) {
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", sign, magnitude / 3600, (magnitude / 60) % 60,
                  magnitude % 60);
  } else {
    std::snprintf(text, sizeof text, "%s%02lld:%02lld", sign, magnitude / 60, magnitude % 60);
  }
  return text;
}

}  // namespace kx
