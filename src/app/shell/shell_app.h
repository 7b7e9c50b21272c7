// The app from its command line to its exit status: reads the options, sets
// up the process-wide sources (locale, accelerometer, online service
// address), builds the start scene on a fresh engine and runs it on the
// chosen backend:
//   - desktop: the SDL window, in real time;
//   - --headless with the network (--connect, --discover): real time, since
//     sockets and time-outs follow the wall clock;
//   - --headless otherwise: the virtual clock, frame after frame at once
//     (a run with no end of its own still follows the wall clock).
#pragma once

#include <string>
#include <vector>

#include "app/shell/shell_options.h"

namespace kx::shell {

// 0, 1 or 2 (see UsageText).
int RunShell(const ShellOptions& options);

// The whole program; `args` without the program name.
int ShellMain(const std::vector<std::string>& args);

}  // namespace kx::shell
