// Text helpers of the REST layer: what a header looks like in the log, and
// how a query value is written into a URL.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// The value as the log may show it: "<redacted>" for the headers that carry
// the session's credentials ("Authorization", "Crv-SessionId"), the value
// itself otherwise.
std::string HeaderValueForLog(std::string_view name, std::string_view value);

// Percent-encodes everything but the unreserved characters (letters,
// digits, "-", ".", "_", "~"), so that any text can stand as one query
// value: "12 34&x" gives "12%2034%26x"; digits stay as they are.
std::string EscapeQueryValue(std::string_view value);

// True when the text holds a line break or a NUL, which would end a header
// line early.
bool HasLineBreak(std::string_view text);

}  // namespace kx
