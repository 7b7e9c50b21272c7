// SDL reaches the Linux sound library through dlopen, and that library
// writes every failure (no card, no configuration) to stderr on its own:
// eight lines at each start on a machine without sound. Installing a silent
// error printer before SDL starts its audio keeps stderr for the app's own
// lines. Nothing happens where the library is not installed.
//
// Threading: call on the frame thread, before SDL's audio starts.
#pragma once

namespace kx::platform {

void SilenceAlsaErrorPrinter();

}  // namespace kx::platform
