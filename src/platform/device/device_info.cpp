/*
 * Answers from the installed device facility, or from a desktop object when the slot is empty; the
 * desktop texts are read from uname on each call.
 */
#include "platform/device/device_info.h"

#include <sys/utsname.h>

#include "platform/build_settings.h"

namespace kx::platform {

const IDeviceInfo& CurrentDeviceInfo() {
  // Static, because the function returns a reference that must stay valid after it ends.
  static const DesktopDeviceInfo fallback;
  const IDeviceInfo* current = DeviceInfoFacility::Current();
  return current ? *current : fallback;
}

std::string DesktopDeviceInfo::DeviceModel() const {
  utsname names{};
  if (uname(&names) != 0) return "Desktop";
  return std::string("Desktop ") + names.machine;
}

std::string DesktopDeviceInfo::OperatingSystem() const {
  utsname names{};
  if (uname(&names) != 0) return "Unknown";
  return std::string(names.sysname) + " " + names.release;
}

std::string DesktopDeviceInfo::AppVersion() const { return build::KX_APP_VERSION; }

std::string HeadlessDeviceInfo::AppVersion() const { return build::KX_APP_VERSION; }

}  // namespace kx::platform
