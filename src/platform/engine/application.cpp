/*
 * Fills in the application facts from the build settings and the host system, and finds the set
 * that belongs to the current engine.
 */
#include "platform/engine/application.h"

#include "platform/build_settings.h"
#include "platform/engine/engine.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/utsname.h>
#endif

namespace kx {

namespace {

std::string HostOperatingSystem() {
#if defined(__unix__) || defined(__APPLE__)
  struct utsname info {};
  if (uname(&info) == 0) return std::string(info.sysname) + " " + info.release;
#endif
  // Also the answer when uname fails on a system that has it.
  return "unknown";
}

}  // namespace

Application::Application()
    : isDebugBuild(build::KX_DEBUG_BUILD),
      version(build::KX_APP_VERSION),
      operatingSystem(HostOperatingSystem()) {}

Application& Application::Current() {
  if (Engine* engine = Engine::Current()) return engine->application();
  // Made once, so values set on it without an engine are still there at the next call.
  static Application fallback;
  return fallback;
}

}  // namespace kx
