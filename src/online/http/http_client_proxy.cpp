/*
 * Keeps one proxy string for the whole process behind a mutex. Readers get a copy, so a later
 * change does not disturb a request being set up.
 */
#include "online/http/http_client_proxy.h"

#include <mutex>

namespace kx {

namespace {

std::mutex& ProxyLock() {
  static std::mutex lock;
  return lock;
}

std::string& ProxySlot() {
  static std::string proxy;
  return proxy;
}

}  // namespace

void HttpClientProxy::SetDefaultProxy(std::string proxyUrl) {
  std::lock_guard<std::mutex> lock(ProxyLock());
  ProxySlot() = std::move(proxyUrl);
}

std::string HttpClientProxy::DefaultProxy() {
  std::lock_guard<std::mutex> lock(ProxyLock());
  return ProxySlot();
}

void HttpClientProxy::Reset() { SetDefaultProxy(""); }

}  // namespace kx
