// The phone's model, its operating-system text and the app's version, as
// the usage statistics report them in every event's header.
//
// Implementations: DesktopDeviceInfo (the machine's architecture and kernel,
// from uname), HeadlessDeviceInfo (fixed texts, so that recorded events do
// not depend on the machine). While none is installed, the desktop's.
//
// Threading: frame thread only.
#pragma once

#include <string>

#include "platform/device/facility.h"

namespace kx::platform {

class IDeviceInfo {
 public:
  virtual ~IDeviceInfo() = default;
  virtual std::string DeviceModel() const = 0;
  virtual std::string OperatingSystem() const = 0;
  virtual std::string AppVersion() const = 0;
};

using DeviceInfoFacility = Facility<IDeviceInfo>;

// The installed implementation, or a desktop one.
const IDeviceInfo& CurrentDeviceInfo();

class DesktopDeviceInfo final : public IDeviceInfo {
 public:
  // "Desktop x86_64"
  std::string DeviceModel() const override;
  // "Linux 6.1.0-18-amd64"
  std::string OperatingSystem() const override;
  std::string AppVersion() const override;
};

class HeadlessDeviceInfo final : public IDeviceInfo {
 public:
  std::string DeviceModel() const override { return "Headless"; }
  std::string OperatingSystem() const override { return "Headless OS"; }
  std::string AppVersion() const override;
};

}  // namespace kx::platform
