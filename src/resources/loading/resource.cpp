/*
 * Turns resource types and states into text for log lines, and implements the callback list that
 * an operation carries. Callbacks are matched by shared identity, so only copies of the same
 * callback compare equal.
 */
#include "resources/loading/resource.h"

#include <exception>

#include "platform/log/log.h"

namespace kx::ResourceLoading {

std::string TypeName(Resource::EType type) {
  switch (type) {
    case Resource::EType::Texture:
      return "Texture";
  }
  return std::to_string(static_cast<int32_t>(type));
}

std::string StateName(Resource::EState state) {
  switch (state) {
    case Resource::EState::Idle:
      return "Idle";
    case Resource::EState::Loading:
      return "Loading";
    case Resource::EState::Unloading:
      return "Unloading";
    case Resource::EState::Error:
      return "Error";
  }
  return std::to_string(static_cast<int32_t>(state));
}

void CallbackChain::Add(const OnResourceLoaded& callback) {
  if (callback) callbacks_.push_back(callback);
}

void CallbackChain::Remove(const OnResourceLoaded& callback) {
  for (auto it = callbacks_.rbegin(); it != callbacks_.rend(); ++it) {
    if (*it == callback) {
      // A reverse iterator's base is one element further on, hence std::next. Removing A from A,
      // B, A erases the last one and leaves A, B.
      callbacks_.erase(std::next(it).base());
      return;
    }
  }
}

void CallbackChain::Invoke(const ResourcePtr& resource) const {
  // Iterates the live vector, so a callback must not change this chain; the manager invokes a
  // chain it has moved into a local.
  for (const OnResourceLoaded& callback : callbacks_) {
    try {
      callback(resource);
    } catch (const std::exception& e) {
      log::Error("Resource callback failed for " + (resource ? resource->URI : std::string()) + ": " + e.what());
    } catch (...) {
      log::Error("Resource callback failed for " + (resource ? resource->URI : std::string()));
    }
  }
}

}  // namespace kx::ResourceLoading
