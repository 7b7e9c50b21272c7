/*
 * Numbers objects from 1 and gives each its own liveness token.
 */
#include "platform/engine/object.h"

#include <atomic>

namespace kx {

namespace {
std::atomic<int64_t> g_nextInstanceId{1};
}

Object::Object()
    : instanceId_(g_nextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      liveness_(std::make_shared<detail::Liveness>()) {}

Object::~Object() { liveness_->alive = false; }

}  // namespace kx
