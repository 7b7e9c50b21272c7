// Private to the engine's .cpp files: the routine chain record and the
// guarded call of component callbacks.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/routine.h"
#include "platform/engine/type_name.h"
#include "platform/log/log.h"

namespace kx {
namespace detail {

// One started routine with every routine nested in it.
struct RoutineState {
  Engine* engine = nullptr;
  Component* owner = nullptr;
  uint64_t id = 0;
  Routine root;         // owns the outermost frame, which owns the nested ones
  Routine::Handle leaf;  // innermost running frame: the one to resume
  WaitKind wait = WaitKind::None;
  double until = 0;
  std::function<bool()> predicate;
  int64_t suspendFrame = 0;
  uint64_t suspendStep = 0;
  bool running = false;
  bool stopRequested = false;
  bool finished = false;
};

inline std::string Describe(const Component* c) {
  std::string where = c->element() ? c->element()->Path() : std::string("?");
  return ReadableTypeName(typeid(*c)) + " on '" + where + "'";
}

}  // namespace detail

template <class Fn>
void Engine::Call(Component* component, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    log::Error(std::string("[Engine] ") + what + " - " + detail::Describe(component) +
               " threw: " + e.what());
  } catch (...) {
    log::Error(std::string("[Engine] ") + what + " - " + detail::Describe(component) +
               " threw a non-standard exception");
  }
}

}  // namespace kx
