// What the app asks of the phone's system: open the Wi-Fi settings, open an
// external address in the browser, quit. On a phone these are the system's
// own screens; here:
//   - ReportingWifiSettings: no settings screen to open, so the request is
//     logged and raised on SystemRequests;
//   - BrowserAddressOpener: logged and raised, and opened in the desktop's
//     browser only when the host allows it (--open-links), and only for an
//     http or https address;
//   - EngineQuit: raised, then the engine quits at the end of the frame.
// While nothing is installed, the requests are logged and raised only.
//
// Threading: frame thread only.
#pragma once

#include <string>

#include "platform/device/facility.h"

namespace kx::platform {

class IWifiSettings {
 public:
  virtual ~IWifiSettings() = default;
  virtual void Open() = 0;
};

class IExternalAddressOpener {
 public:
  virtual ~IExternalAddressOpener() = default;
  virtual void Open(const std::string& address) = 0;
};

class IAppQuit {
 public:
  virtual ~IAppQuit() = default;
  virtual void Quit() = 0;
};

using WifiSettingsFacility = Facility<IWifiSettings>;
using ExternalAddressFacility = Facility<IExternalAddressOpener>;
using AppQuitFacility = Facility<IAppQuit>;

// Through the installed implementations.
void OpenWifiSettings();
void OpenExternalAddress(const std::string& address);
void QuitApplication();

class ReportingWifiSettings final : public IWifiSettings {
 public:
  void Open() override;
};

class BrowserAddressOpener final : public IExternalAddressOpener {
 public:
  explicit BrowserAddressOpener(bool openInBrowser) : openInBrowser_(openInBrowser) {}
  void Open(const std::string& address) override;

  // An http or https address with a host and no spaces or control
  // characters: the only kind handed to the browser.
  static bool IsWebAddress(const std::string& address);

 private:
  bool openInBrowser_;
};

class EngineQuit final : public IAppQuit {
 public:
  void Quit() override;
};

}  // namespace kx::platform
