/*
 * Prepares libcurl easy handles and turns what comes back into the program's own types.
 * ApplyCommonOptions points libcurl's callbacks at one ResponseCollector, which gathers body and
 * headers during the transfer and can stop it by its size limit or abort flag. Afterwards the curl
 * code and the connection state together give the request state. The handle keeps plain pointers
 * to the collector and the error buffer, so both must outlive the transfer.
 */
#include "online/http/curl_support.h"

#include <mutex>

#include "online/http/http_text.h"
#include "platform/log/log.h"

namespace kx::http_detail {

namespace {

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* collector = static_cast<ResponseCollector*>(user);
  const size_t bytes = size * count;
  // Compares with the room left instead of adding, which could overflow. The text never grows past
  // maxBytes, so the subtraction cannot wrap. With a limit of 10 and 8 bytes held, 2 more fit and
  // 3 are refused.
  if (bytes > collector->maxBytes - collector->text.size()) {
    // Returning less than was given stops the transfer.
    collector->tooLong = true;
    return 0;
  }
  collector->text.append(data, bytes);
  return bytes;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Line ends are stripped at the back because libcurl hands over header lines with their CR LF.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* collector = static_cast<ResponseCollector*>(user);
  ReadHeaderLine(std::string_view(data, size * count), collector->headers);
  // Any other count would make libcurl fail the transfer, so ignored lines are reported as
  // consumed too.
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* collector = static_cast<ResponseCollector*>(user);
  // A non-zero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which RequestStateFromCurl
  // maps to Aborted.
  return collector->abort.load() ? 1 : 0;
}

// Rounds to the nearest millisecond: 1.5 gives 1500, but 0.0004 gives 0, which CURLOPT_TIMEOUT_MS
// takes as no limit.
long Milliseconds(double seconds) { return seconds <= 0 ? 0 : static_cast<long>(seconds * 1000.0 + 0.5); }

}  // namespace

void ReadHeaderLine(std::string_view line, HttpHeaders& headers) {
  if (line.starts_with("HTTP/")) {
    // A new response (after a 100 Continue or a proxy's answer) replaces the
    // headers of the one before.
    headers.clear();
    return;
  }
  // Splits at the first colon, so a value may hold more of them: "Host: a:80" gives "Host" and
  // "a:80". The blank line that ends a header block has none and is skipped.
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view name = Trim(line.substr(0, colon));
  if (name.empty()) return;
  headers.Add(std::string(name), std::string(Trim(line.substr(colon + 1))));
}

void EnsureCurlGlobalInit() {
  static std::once_flag once;
  // Callers that arrive together wait until the one initialisation is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpRequestState RequestStateFromCurl(CURLcode code, bool connected) {
  switch (code) {
    case CURLE_OK: return HttpRequestState::Finished;
    case CURLE_OPERATION_TIMEDOUT:
      // libcurl has a single time-out code for both phases, so the caller's flag tells them apart.
      return connected ? HttpRequestState::TimedOut : HttpRequestState::ConnectionTimedOut;
    case CURLE_ABORTED_BY_CALLBACK: return HttpRequestState::Aborted;
    default: return HttpRequestState::Error;
  }
}

bool TransferConnected(CURL* easy) {
  curl_off_t connectTime = 0;
  long requestSize = 0;
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
  curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestSize);
  // Either sign is enough. Both values start at zero, so a query that fails reads as not
  // connected.
  return connectTime > 0 || requestSize > 0;
}

void ApplyCommonOptions(CURL* easy, const std::string& url, const HttpEngineSettings& settings,
                        ResponseCollector* collector, char* errorBuffer, const std::string& proxy) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // The base URL comes from the SDK's parameters: nothing but web requests.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its time-outs, which does not suit a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(settings.timeoutSeconds));
  // Zero or less leaves libcurl's own connection limit in force, unlike the total time above,
  // where it means no limit.
  if (settings.connectTimeoutSeconds > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(settings.connectTimeoutSeconds));
  }
  // An empty proxy also keeps libcurl from reading the environment's.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  collector->maxBytes = settings.maxAnswerBytes;
  // An announced length over the limit is refused before any of it comes.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxAnswerBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, collector);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, collector);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, collector);
  // Progress calls are off by default; without this line OnProgress would not run and the abort
  // flag would go unread.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  // Cleared first, so an empty buffer afterwards means libcurl gave no text.
  errorBuffer[0] = '\0';
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
}

std::string QuoteForLog(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte left out. While it is a UTF-8 continuation byte the cut moves
  // back: "aé" is 3 bytes, so a limit of 2 gives "a... (3 bytes)".
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string TooLongText(size_t maxBytes) {
  return "the answer is longer than " + std::to_string(maxBytes) + " bytes and was refused";
}

std::optional<std::string> BodyText(const HttpRequest& request) {
  if (!request.PostData) return std::nullopt;
  return LightJSON::JSON::Stringify(request.PostData);
}

LightJSON::JSONPtr ParseBody(const std::string& text) {
  if (text.empty()) return nullptr;
  return LightJSON::JSON::TryParse(text);
}

std::optional<std::string> HeaderLine(const std::string& name, const std::string& value,
                                      const std::string& requestLabel) {
  // A line break would start another header, and a colon in the name would shift where the name
  // ends. A name with a line break is logged as "?" to keep the log entry on one line.
  if (name.empty() || name.find(':') != std::string::npos || HasLineBreak(name) || HasLineBreak(value)) {
    log::Error("[HTTP] " + requestLabel + " - header \"" + (HasLineBreak(name) ? std::string("?") : name) +
               "\" left out: its name or value would break the request");
    return std::nullopt;
  }
  // libcurl reads "Name:" as "remove Name"; "Name;" sends it empty.
  if (value.empty()) return name + ";";
  return name + ": " + value;
}

}  // namespace kx::http_detail
