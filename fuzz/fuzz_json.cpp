// links: kx_json
// Arbitrary bytes through the reader. Whatever value comes out must write as
// text that reads back (never an error, never no value) and writes again to
// the very same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json/json.h"
#include "platform/log/log.h"

using LightJSON::JSON;
using LightJSON::JSONPtr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);  // \u warnings would flood the output
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  JSONPtr value;
  try {
    value = JSON::Parse(text);
  } catch (const LightJSON::JSONParseError&) {
    if (JSON::TryParse(text) != nullptr) std::abort();
    return 0;
  }
  if (!value) return 0;

  std::string written = JSON::Stringify(value);
  JSONPtr again = JSON::Parse(written);
  if (!again) {
    std::fprintf(stderr, "written text does not read back: %s\n", written.c_str());
    std::abort();
  }
  std::string rewritten = JSON::Stringify(again);
  if (rewritten != written) {
    std::fprintf(stderr, "unstable text:\n%s\n%s\n", written.c_str(), rewritten.c_str());
    std::abort();
  }
  if (JSON::Stringify(JSON::Clone(value)) != written) std::abort();
  return 0;
}
