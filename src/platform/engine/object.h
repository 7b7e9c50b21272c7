// Base of everything that lives in the scene (elements and components): a
// process-unique instance id and the liveness token that WeakRef reads.
//
// Threading: frame thread only, like everything in the scene.
#pragma once

#include <cstdint>
#include <memory>

namespace kx {

template <class T>
class WeakRef;

namespace detail {
// Shared between an object and every WeakRef to it; cleared when the object
// is destroyed (after its OnDestroy), so refs outliving it read null.
struct Liveness {
  bool alive = true;
};
}  // namespace detail

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique over the process lifetime, never reused; handy in log lines.
  int64_t instanceId() const { return instanceId_; }

 protected:
  Object();
  virtual ~Object();

 private:
  template <class T>
  friend class WeakRef;
  friend class Engine;
  friend class Element;
  friend class Component;

  void MarkDead() { liveness_->alive = false; }

  int64_t instanceId_;
  std::shared_ptr<detail::Liveness> liveness_;
};

}  // namespace kx
