// The time texts of the video widget: "mm:ss", or "hh:mm:ss" from one hour
// on; seconds rounded to the nearest whole, halves to even.
#pragma once

#include <string>

namespace kx {

std::string VideoTimeText(double seconds);

}  // namespace kx
