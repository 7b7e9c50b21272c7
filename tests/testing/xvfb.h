// A private X server for a test: DISPLAY pointed at it in this process (so
// SDL here and children started afterwards use it), and the server killed
// when the object goes, or with the test process if that one dies first.
#pragma once

#include <sys/types.h>

#include <string>

namespace kx::testing {

class Xvfb {
 public:
  static constexpr const char* kPath = "/usr/bin/Xvfb";

  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb();

  // Whether this machine has the server at all (tests skip without it).
  static bool Installed();
  // False with `why` when the server could not be started.
  bool Start(std::string& why);

 private:
  pid_t pid_ = -1;
};

}  // namespace kx::testing
