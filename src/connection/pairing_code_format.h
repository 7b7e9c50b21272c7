// The display form of a six-digit pairing code: a grey hyphen after each
// pair of digits but the last ("12-34-56"), as rich-text markup. Codes of
// another length (or empty) are shown as they are.
#pragma once

#include <string>
#include <string_view>

namespace kx {

inline constexpr std::string_view kPairingCodeHyphenMarkup = "<color=#afafafff>-</color>";

inline std::string ChangePairingCodeToHyphen(std::string_view code) {
  if (code.size() != 6) return std::string(code);
  std::string shown;
  for (size_t i = 0; i < code.size(); i += 2) {
    shown.append(code.substr(i, 2));
    if (i + 2 < code.size()) shown.append(kPairingCodeHyphenMarkup);
  }
  return shown;
}

}  // namespace kx
