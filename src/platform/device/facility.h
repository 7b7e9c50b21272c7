// The slot through which the app reaches one facility of the phone (network
// reachability, the Wi-Fi settings, the browser, quitting, device details):
// the host installs its implementation at start, the logic calls Current().
// Each facility's header says what happens while none is installed.
//
// Threading: frame thread only. An installed implementation stays owned by
// the installer and must outlive its installation (Install(nullptr) removes
// it).
#pragma once

namespace kx::platform {

template <typename Interface>
class Facility {
 public:
  static Interface* Current() { return current_; }
  static void Install(Interface* implementation) { current_ = implementation; }

 private:
  static inline Interface* current_ = nullptr;
};

// Installs `implementation` for the lifetime of this object, then puts back
// what was installed before (tests and hosts that nest).
template <typename Interface>
class ScopedFacility {
 public:
  explicit ScopedFacility(Interface* implementation) : previous_(Facility<Interface>::Current()) {
    Facility<Interface>::Install(implementation);
  }
  ~ScopedFacility() { Facility<Interface>::Install(previous_); }
  ScopedFacility(const ScopedFacility&) = delete;
  ScopedFacility& operator=(const ScopedFacility&) = delete;

 private:
  Interface* previous_;
};

}  // namespace kx::platform
