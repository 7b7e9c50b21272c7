// links: kx_online
// Arbitrary bytes as a controller-service answer: the header block read line
// by line as libcurl hands it over, the rest parsed as the body. Reading
// must never throw or crash; every kept header has a trimmed, non-empty name
// that appears once (without case) and is found again by name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/http/curl_support.h"
#include "platform/log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t end = input.find("\r\n\r\n");
  std::string_view head = input.substr(0, end);
  std::string_view body = end == std::string_view::npos ? std::string_view() : input.substr(end + 4);

  kx::HttpHeaders headers;
  while (!head.empty()) {
    size_t newline = head.find('\n');
    std::string_view line = head.substr(0, newline == std::string_view::npos ? head.size() : newline + 1);
    kx::http_detail::ReadHeaderLine(line, headers);
    head.remove_prefix(line.size());
  }
  for (size_t i = 0; i < headers.size(); ++i) {
    const auto& [name, value] = headers.entries()[i];
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.back() == '\t') std::abort();
    if (headers.Find(name) != &headers.entries()[i].second) std::abort();
    (void)value;
  }

  LightJSON::JSONPtr parsed = kx::http_detail::ParseBody(std::string(body));
  if (body.empty() && parsed) std::abort();
  if (parsed && parsed->IsObject()) (void)parsed->GetField("sessionId");
  return 0;
}
