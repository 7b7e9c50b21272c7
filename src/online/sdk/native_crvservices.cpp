/*
 * Keeps the process-wide native library in one slot guarded by one mutex. Both accessors take the
 * lock, and the getter fills an empty slot on demand, so a stored null turns into a new default at
 * the next get.
 */
#include "online/sdk/native_crvservices.h"

#include <mutex>

#include "online/sdk/local_crvservices.h"

namespace kx::crvservices {

namespace {

std::mutex& NativeLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<INativeCrvservices>& NativeSlot() {
  static std::shared_ptr<INativeCrvservices> native;
  return native;
}

}  // namespace

std::shared_ptr<INativeCrvservices> GetNativeCrvservices() {
  std::lock_guard<std::mutex> lock(NativeLock());
  auto& slot = NativeSlot();
  if (!slot) slot = std::make_shared<LocalCrvservices>();
  return slot;
}

void SetNativeCrvservices(std::shared_ptr<INativeCrvservices> native) {
  std::lock_guard<std::mutex> lock(NativeLock());
  NativeSlot() = std::move(native);
}

}  // namespace kx::crvservices
