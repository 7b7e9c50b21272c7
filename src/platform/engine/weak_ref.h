// WeakRef<T>: the only way to keep hold of an element or component beyond
// one call. The scene owns its objects (engine -> roots -> children ->
// components); a WeakRef reads null once its target has been destroyed.
//
// Threading: frame thread only. Copying is cheap (one shared_ptr).
#pragma once

#include <memory>
#include <type_traits>

#include "platform/engine/object.h"

namespace kx {

template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(std::nullptr_t) {}
  // `target` may be null. T must derive from Object.
  WeakRef(T* target) : target_(target) {  // NOLINT: implicit on purpose
    static_assert(std::is_base_of_v<Object, T>, "WeakRef needs an Object");
    if (target) liveness_ = target->liveness_;
  }
  // Upcast: WeakRef<Derived> to WeakRef<Base>.
  template <class U>
    requires std::is_convertible_v<U*, T*>
  WeakRef(const WeakRef<U>& other)
      : target_(other.target_), liveness_(other.liveness_) {}

  // The target, or null once it was destroyed (or never set).
  T* Get() const { return (liveness_ && liveness_->alive) ? target_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    target_ = nullptr;
    liveness_.reset();
  }

  // Identity comparison: a destroyed target compares equal to null.
  template <class U>
  bool operator==(const WeakRef<U>& other) const {
    return Get() == other.Get();
  }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* other) const { return Get() == other; }

 private:
  template <class U>
  friend class WeakRef;

  T* target_ = nullptr;
  std::shared_ptr<const detail::Liveness> liveness_;
};

template <class T>
WeakRef<T> MakeWeak(T* target) {
  return WeakRef<T>(target);
}

}  // namespace kx
