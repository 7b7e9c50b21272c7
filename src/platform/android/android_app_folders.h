// The app's folders on the phone: the activity's private files folder for
// what must last (preferences, device id, tokens) and its cache folder for
// what the system may empty. A phone has no home folder, so the desktop
// defaults would point where the app cannot write.
//
// Threading: the thread that installs the platform, before the engine
// starts.
#pragma once

namespace kx::platform::android {

// False (logged; the folders left as they were) when the activity cannot
// tell.
bool InstallAndroidAppFolders();

}  // namespace kx::platform::android
