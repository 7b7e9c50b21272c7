// Numbers that Java objects hold in place of pointers to the native objects
// they call back. A Java thread may call after the native object is gone
// (a callback already on its way while the object is destroyed); the number
// then finds nothing, where a pointer would be dangling.
//
// Threading: any thread (one lock per kind of object). An object found stays
// alive for as long as the caller holds the shared pointer.
#pragma once

#include <jni.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kx::platform::android {

template <class T>
class NativeHandles {
 public:
  jlong Add(std::weak_ptr<T> object) {
    std::lock_guard lock(mutex_);
    const jlong handle = next_++;
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  std::shared_ptr<T> Find(jlong handle) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.lock();
  }

  void Remove(jlong handle) {
    std::lock_guard lock(mutex_);
    objects_.erase(handle);
  }

 private:
  std::mutex mutex_;
  jlong next_ = 1;
  std::unordered_map<jlong, std::weak_ptr<T>> objects_;
};

}  // namespace kx::platform::android
