// Every request the service routes received, kept whole and in arrival order
// so that tests can check what the phone really put on the wire.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "json/json.h"
#include "service_emulator/http_types.h"

namespace kx::service_emulator {

struct RecordedRequest {
  uint64_t id = 0;      // 1 for the first request
  std::string method;
  std::string target;   // path with query, as received
  std::vector<HttpHeader> headers;  // names and order as received
  std::string body;
  std::string route;    // fault route name, empty for an unknown route
  int status = 0;       // status answered; 0 while pending or when never answered
};

LightJSON::JSONPtr RequestToJson(const RecordedRequest& request);

class RequestLog {
 public:
  uint64_t Add(RecordedRequest request);
  void SetStatus(uint64_t id, int status);
  std::vector<RecordedRequest> All() const;
  void Clear();
  // True once at least `count` requests were recorded since the last Clear.
  bool WaitFor(size_t count, std::chrono::milliseconds timeout) const;
  LightJSON::JSONPtr ToJson() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  uint64_t nextId_ = 1;
};

}  // namespace kx::service_emulator
