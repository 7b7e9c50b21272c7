/*
 * Prepares and checks text for logs, URLs and header lines, one byte at a time without regard to
 * character encoding.
 */
#include "online/http/http_text.h"

#include "online/http/http_headers.h"

namespace kx {

std::string HeaderValueForLog(std::string_view name, std::string_view value) {
  // Names match in any case, so "authorization" is hidden too.
  if (HeaderNameEquals(name, "Authorization") || HeaderNameEquals(name, "Crv-SessionId")) return "<redacted>";
  return std::string(value);
}

std::string EscapeQueryValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // As unsigned, a byte above 127 shifts to an index of 0 to 15, which a negative char would
    // not. The UTF-8 bytes C3 A9 come out as "%C3%A9".
    auto byte = static_cast<unsigned char>(c);
    bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                      byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

bool HasLineBreak(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') return true;
  }
  return false;
}

}  // namespace kx
