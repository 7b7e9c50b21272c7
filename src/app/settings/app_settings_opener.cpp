/*
 * Hands the fixed settings address to the platform's opener for external addresses.
 */
#include "app/settings/app_settings_opener.h"

#include "platform/device/system_actions.h"

namespace kx {

void AppSettingsOpener::OpenAppSettingsIOS() { platform::OpenExternalAddress(kAddress); }

}  // namespace kx
