// Switches that make a route misbehave, so that every failure the phone must
// handle can be produced on demand: an error status, a slow answer, no answer
// at all, or a dropped connection.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kx::service_emulator {

struct Fault {
  int status = 0;                      // answer this status instead; 0: the route's own answer
  std::chrono::milliseconds delay{0};  // wait this long before answering
  bool never = false;                  // keep the connection open and never answer
  bool close = false;                  // drop the connection without an answer

  bool Empty() const { return status == 0 && delay.count() == 0 && !never && !close; }
};

// Reads KIND[,KIND...] where KIND is a status (200 to 599, e.g. 400, 404,
// 503, 304), "delay:MS" (also "slow:MS"), "never", "close" or "none".
std::optional<Fault> ParseFault(const std::string& text, std::string* error);
std::string FaultToText(const Fault& fault);

// Route names a fault can be set on; "*" stands for every service route.
const std::vector<std::string>& FaultRouteNames();
bool IsFaultRoute(const std::string& route);

class FaultTable {
 public:
  // An empty fault removes the switch of that route.
  void Set(const std::string& route, const Fault& fault);
  void Clear();
  // The route's own switch, else the one of "*", else an empty fault.
  Fault For(const std::string& route) const;
  std::map<std::string, Fault> All() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Fault> faults_;
};

}  // namespace kx::service_emulator
