// The states of an HTTP exchange, and the error value with which the client
// engine rejects: the state and the HTTP status (-1 without an answer).
//
// What callers make of it: reqState 6 or 7, the service did not answer in
// time; 3 with statusCode 503 maintenance, 404 not found (an unknown pairing
// code), 400 a malformed request, anything else a server error; 4 and 5 a
// transport failure.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx {

enum class HttpRequestState : int32_t {
  Initial = 0,
  Queued = 1,
  Processing = 2,
  Finished = 3,
  Error = 4,
  Aborted = 5,
  ConnectionTimedOut = 6,
  TimedOut = 7,
};

// "ConnectionTimedOut"; "Unknown" outside the enumeration.
std::string_view HttpRequestStateName(HttpRequestState state);

struct HTTPReqStateStatusCode {
  int32_t reqState = 0;     // a HttpRequestState
  int32_t statusCode = -1;  // HTTP status, or -1 when no answer was received

  HTTPReqStateStatusCode() = default;
  HTTPReqStateStatusCode(HttpRequestState state, int32_t status)
      : reqState(static_cast<int32_t>(state)), statusCode(status) {}
  HttpRequestState state() const { return static_cast<HttpRequestState>(reqState); }
  bool operator==(const HTTPReqStateStatusCode&) const = default;
};

}  // namespace kx
