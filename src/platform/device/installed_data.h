// Where an installed app keeps its data: <prefix>/share/kinexa-controller,
// found from the executable's own place (<prefix>/bin/), so that a prefix
// that was moved or copied elsewhere still finds its assets and fonts.
//
//   const std::string data = InstalledDataFolder();   // "" in a build folder
//
// Read once per process (the executable does not move while it runs).
// Threading: any thread.
#pragma once

#include <string>

namespace kx::platform {

// The data folder next to the running executable, when there is one.
std::string InstalledDataFolder();

// The same lookup for an executable at `executable` (for tests).
std::string InstalledDataFolderOf(const std::string& executable);

}  // namespace kx::platform
