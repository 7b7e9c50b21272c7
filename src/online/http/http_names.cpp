/*
 * Maps the method and state enumerations to fixed text with one switch each; the views refer to
 * string literals, so they stay valid for the whole run.
 */
#include "online/http/http_method.h"
#include "online/http/http_request_state.h"

namespace kx {

std::string_view HttpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Delete: return "DELETE";
  }
  // Reached only by a value outside the enumeration, such as a cast 7; without a default label,
  // compilers can warn about a missing case.
  return "GET";
}

std::string_view HttpRequestStateName(HttpRequestState state) {
  switch (state) {
    case HttpRequestState::Initial: return "Initial";
    case HttpRequestState::Queued: return "Queued";
    case HttpRequestState::Processing: return "Processing";
    case HttpRequestState::Finished: return "Finished";
    case HttpRequestState::Error: return "Error";
    case HttpRequestState::Aborted: return "Aborted";
    case HttpRequestState::ConnectionTimedOut: return "ConnectionTimedOut";
    case HttpRequestState::TimedOut: return "TimedOut";
  }
  return "Unknown";
}

}  // namespace kx
