// The command line of kinexa-controller. Every option takes "--name VALUE"
// or "--name=VALUE". A bad line gives one error text naming the option; the
// caller prints it with the usage and exits 2.
#pragma once

#include <string>
#include <vector>

#include "app/shell/shell_options.h"

namespace kx::shell {

struct ParsedCommandLine {
  ShellOptions options;
  bool ok = false;
  bool help = false;
  std::string error;
};

// `args` without the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

// "http://HOST:PORT" or "https://HOST:PORT" (a trailing "/" is dropped).
// False with `error` set otherwise.
bool NormalizePairingUrl(const std::string& url, std::string& normalized, std::string& error);

}  // namespace kx::shell
