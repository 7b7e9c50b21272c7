// The built-in string table: the JSON text of assets/strings/strings.json,
// compiled into the binary (cmake/EmbedText.cmake) so the app needs no file
// at run time.
#pragma once

#include <cstddef>
#include <string_view>

extern const char kx_string_table_json[];
extern const size_t kx_string_table_json_size;

namespace kx::localization {

// The whole table text, exactly the bytes of the asset (UTF-8).
inline std::string_view StringTableText() {
  return std::string_view(kx_string_table_json, kx_string_table_json_size);
}

}  // namespace kx::localization
