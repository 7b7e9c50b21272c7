// The request and answer records the routes work on, independent of the HTTP
// library underneath, plus the small text helpers they share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::service_emulator {

struct HttpHeader {
  std::string name;
  std::string value;
};

using QueryList = std::vector<std::pair<std::string, std::string>>;

struct IncomingRequest {
  std::string method;  // as received, e.g. "GET"
  std::string target;  // path with query, as received
  std::string path;    // target before "?", still percent-encoded
  QueryList query;     // decoded names and values, in order
  std::vector<HttpHeader> headers;  // in the order they arrived
  std::string body;

  // First header of that name, compared without case; nullptr when absent.
  const std::string* Header(std::string_view name) const;
  // First query value of that name; nullptr when absent.
  const std::string* Query(std::string_view name) const;
};

struct OutgoingResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<HttpHeader> headers;
};

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);
// Percent-decoding; "+" stays "+" in paths and becomes a space in queries.
// No value for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);
std::string PercentEncode(std::string_view text);
// Splits "a=1&b=2"; no value when an escape is broken.
std::optional<QueryList> ParseQuery(std::string_view query);
// Splits a path into decoded segments ("/a/b%2Fc" gives a, b/c); empty
// segments are kept so that "//" does not match a shorter route.
std::optional<std::vector<std::string>> SplitPath(std::string_view path);
bool IsDigits(std::string_view text);
// Dotted IPv4 text such as 192.168.1.20.
bool IsIpv4Text(const std::string& text);
// 127.0.0.0/8, ::1 or "localhost".
bool IsLoopbackHost(const std::string& host);

// {"errorCode": code, "message": message} with the given status.
OutgoingResponse ErrorResponse(int status, std::string_view code, std::string_view message);
OutgoingResponse JsonResponse(int status, std::string body);
std::string StatusReason(int status);

}  // namespace kx::service_emulator
