// What both HTTP engines share over libcurl: global set-up, the options
// every transfer gets (http and https only, TLS verification, limits,
// proxy), collection of the answer, and the mapping of libcurl's outcome onto
// the request states.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "online/http/http_headers.h"
#include "online/http/http_request.h"
#include "online/http/http_request_state.h"
#include "online/http/http_settings.h"

namespace kx::http_detail {

void EnsureCurlGlobalInit();

// Finished when libcurl completed the exchange; a time-out before the
// connection was made is ConnectionTimedOut, after it TimedOut; a transfer
// stopped by the app is Aborted; anything else is Error.
HttpRequestState RequestStateFromCurl(CURLcode code, bool connected);
// Whether the transfer got a connection (and so sent its request).
bool TransferConnected(CURL* easy);

// The answer of one transfer, filled by libcurl's callbacks.
struct ResponseCollector {
  std::string text;
  HttpHeaders headers;  // first value of each name, of the last response
  // Longer bodies stop the transfer, and `tooLong` is set.
  size_t maxBytes = SIZE_MAX;
  bool tooLong = false;
  // Set from another thread to stop the transfer (it then ends Aborted).
  std::atomic<bool> abort{false};
};

// URL, protocols, signals, TLS, time limits, callbacks into `collector`,
// libcurl's error text into `errorBuffer` (CURL_ERROR_SIZE bytes), and the
// proxy (empty: none at all).
void ApplyCommonOptions(CURL* easy, const std::string& url, const HttpEngineSettings& settings,
                        ResponseCollector* collector, char* errorBuffer, const std::string& proxy);

// One line of an answer's header block: a status line starts a new set of
// headers; "Name: value" adds the name's first value (trimmed); anything
// else is ignored.
void ReadHeaderLine(std::string_view line, HttpHeaders& headers);

// At most `maxBytes` of an answer for a log line, cut on a character
// boundary, with its full length when it was cut.
std::string QuoteForLog(const std::string& text, size_t maxBytes);
// The log line of a transfer refused for an answer over the limit.
std::string TooLongText(size_t maxBytes);

// The compact text of the request's body, or no value without one.
std::optional<std::string> BodyText(const HttpRequest& request);
// The answer text parsed; null for an empty answer. Text that is not JSON
// gives whatever the tolerant parser gives (no value for most of it).
LightJSON::JSONPtr ParseBody(const std::string& text);

// "Name: value" for CURLOPT_HTTPHEADER, or no value (with an error line
// naming the request) when the name or value would break the header block.
std::optional<std::string> HeaderLine(const std::string& name, const std::string& value,
                                      const std::string& requestLabel);

}  // namespace kx::http_detail
