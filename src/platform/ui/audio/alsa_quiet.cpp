#include "platform/ui/audio/alsa_quiet.h"

#include <dlfcn.h>

namespace kx::platform {
namespace {

// The library's printer type: file, line, function, error number, then a
// printf format and its arguments.
using ErrorPrinter = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorPrinter = int (*)(ErrorPrinter);

void Quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsaErrorPrinter() {
  static bool done = false;
  if (done) return;
  done = true;
  // Kept loaded for the whole run, so SDL's own dlopen finds this copy,
  // with the printer installed.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) return;
  auto set = reinterpret_cast<SetErrorPrinter>(dlsym(library, "snd_lib_error_set_handler"));
  if (set) set(&Quiet);
}

}  // namespace kx::platform
