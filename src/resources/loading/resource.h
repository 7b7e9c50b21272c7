// Resource: one loadable object (a texture today) shared by every view that
// shows the same URI, with the counts the manager keeps for it, and the
// callbacks through which views hear that it has loaded or failed.
//
// Threading: frame thread only. Load routines may finish their work on other
// threads, but only frame-thread code reads or writes a Resource.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx::ResourceLoading {

// The loaded platform object. Its real type follows from Resource::Type
// (Texture: a ui::Texture); shared so that a view still drawing it keeps it
// alive after the manager has let it go.
using PlatformObject = std::shared_ptr<void>;

class Resource {
 public:
  enum class EType : int32_t { Texture = 0 };
  enum class EState : int32_t { Idle = 0, Loading = 1, Unloading = 2, Error = 3 };

  Resource(std::string uri, EType type) : URI(std::move(uri)), Type(type) {}

  std::string URI;
  EType Type;
  // Holders; a new resource has its maker as first holder.
  int32_t RefCount = 1;
  // Outstanding load requests.
  int32_t LoadCount = 0;
  // A pending operation of the manager is queued for it.
  bool HasPendingOps = false;
  EState State = EState::Idle;
  PlatformObject PlatformResource;

  // The loaded object as its real type (null when none).
  template <class T>
  std::shared_ptr<T> PlatformResourceAs() const {
    return std::static_pointer_cast<T>(PlatformResource);
  }
};

using ResourcePtr = std::shared_ptr<Resource>;

// "Texture"; a value outside the enumeration is written as its number.
std::string TypeName(Resource::EType type);
std::string StateName(Resource::EState state);

// A callback that receives the resource once it has loaded or failed.
// Copies share one identity, which is what UnloadResource withdraws, so a
// view makes its callback once and hands the same one to load and unload.
class OnResourceLoaded {
 public:
  using Function = std::function<void(const ResourcePtr&)>;

  OnResourceLoaded() = default;
  explicit OnResourceLoaded(Function function)
      : function_(function ? std::make_shared<const Function>(std::move(function)) : nullptr) {}

  void operator()(const ResourcePtr& resource) const {
    if (function_) (*function_)(resource);
  }
  explicit operator bool() const { return function_ != nullptr; }
  bool operator==(const OnResourceLoaded& other) const { return function_ == other.function_; }

 private:
  std::shared_ptr<const Function> function_;
};

// Several callbacks combined into one, called in the order they were added.
class CallbackChain {
 public:
  // An empty callback adds nothing.
  void Add(const OnResourceLoaded& callback);
  // Withdraws the last occurrence of `callback`; nothing when absent.
  void Remove(const OnResourceLoaded& callback);
  // Calls each callback; one that throws is logged and the others still run.
  void Invoke(const ResourcePtr& resource) const;

  size_t size() const { return callbacks_.size(); }
  bool empty() const { return callbacks_.empty(); }

 private:
  std::vector<OnResourceLoaded> callbacks_;
};

}  // namespace kx::ResourceLoading
