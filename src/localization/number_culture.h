// The decimal separator of the phone's culture, which the JSON document uses
// when it turns a number into text.
#pragma once

#include <string_view>

namespace kx {

// ',' or '.' for a language code ("de", "pt", "zh-Hant") and a country code
// ("CH", "BR", may be empty), as the usual culture data has them; '.' for
// languages not known to use a comma.
char DecimalSeparatorFor(std::string_view language, std::string_view country);

}  // namespace kx
