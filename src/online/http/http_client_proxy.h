// The default proxy of the HTTP client (HttpEngine_Client): once set it
// applies to every later request of every client engine until the process
// ends. Without one, requests go direct (the environment's proxy variables
// are not consulted). Any thread.
#pragma once

#include <string>

namespace kx {

class HttpClientProxy {
 public:
  static void SetDefaultProxy(std::string proxyUrl);
  // Empty when none was set.
  static std::string DefaultProxy();
  // Forgets the proxy; what a new process would see (tests).
  static void Reset();
};

}  // namespace kx
