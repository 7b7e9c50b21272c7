/*
 * Keeps received requests in a list guarded by one mutex and renders them as JSON. Add stores an
 * entry and hands back its id, with which SetStatus can fill in the answered status later. WaitFor
 * blocks a thread until enough entries exist.
 */
#include "service_emulator/request_log.h"

namespace kx::service_emulator {

using LightJSON::JSON;
using LightJSON::JSONPtr;

JSONPtr RequestToJson(const RecordedRequest& request) {
  auto json = JSON::Object();
  json->SetField("id", static_cast<int64_t>(request.id));
  json->SetField("method", request.method);
  json->SetField("target", request.target);
  // A list of pairs, not an object: names may repeat and order matters.
  auto headers = JSON::Array();
  for (const HttpHeader& h : request.headers) {
    auto pair = JSON::Array();
    pair->Elements().push_back(JSON::String(h.name));
    pair->Elements().push_back(JSON::String(h.value));
    headers->Elements().push_back(pair);
  }
  json->SetField("headers", headers);
  json->SetField("body", request.body);
  json->SetField("route", request.route);
  json->SetField("status", request.status);
  return json;
}

uint64_t RequestLog::Add(RecordedRequest request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Numbering under the lock keeps ids in list order; an id set by the caller is overwritten.
  request.id = nextId_++;
  uint64_t id = request.id;
  requests_.push_back(std::move(request));
  changed_.notify_all();
  return id;
}

void RequestLog::SetStatus(uint64_t id, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Searches from the newest entry back. An id removed by Clear matches nothing and changes no
  // entry.
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
    if (it->id == id) {
      it->status = status;
      break;
    }
  }
  changed_.notify_all();
}

std::vector<RecordedRequest> RequestLog::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void RequestLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // nextId_ keeps counting: after three requests and a Clear, the next one gets id 4.
  requests_.clear();
}

bool RequestLog::WaitFor(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

JSONPtr RequestLog::ToJson() const {
  auto list = JSON::Array();
  // Iterates over the copy from All, which takes the lock itself; holding the non-recursive mutex
  // here as well would deadlock.
  for (const RecordedRequest& r : All()) list->Elements().push_back(RequestToJson(r));
  return list;
}

}  // namespace kx::service_emulator
