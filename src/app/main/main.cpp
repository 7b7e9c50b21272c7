// kinexa-controller: the phone controller on a desktop or headless host.
#include <string>
#include <vector>

#include "app/shell/shell_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kx::shell::ShellMain(args);
}
