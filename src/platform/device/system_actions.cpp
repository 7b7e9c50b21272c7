/*
 * Carries the app's requests to the system through the installed facilities, and falls back to
 * reporting them when a slot is empty. Reporting means a log line and an event on SystemRequests.
 * The browser opener and the engine quit report first and act afterwards, so a request is seen
 * even when nothing further happens.
 */
#include "platform/device/system_actions.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/device/system_requests.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

// Passed on to the child, so that the browser finds the same desktop session as the app.
extern char** environ;

namespace kx::platform {
namespace {

void ReportWifiSettings() {
  log::Info("[WifiSettings] Open - The phone's Wi-Fi settings were asked for");
  SystemRequests::Raise({"OpenWifiSettings", ""});
}

void ReportExternalAddress(const std::string& address) {
  log::Info("[ExternalAddress] Open - " + address);
  SystemRequests::Raise({"OpenExternalAddress", address});
}

void ReportQuit() {
  log::Info("[AppQuit] Quit - The app was asked to quit");
  SystemRequests::Raise({"Quit", ""});
}

// The address goes to the opener as one argument, never through a shell.
// Without a desktop session the opener may run the browser in the
// foreground, so the child is waited for on a thread of its own, never on
// the frame thread.
void LaunchBrowser(const std::string& address) {
  // argv takes writable pointers, so the address is copied. The copy need only live until the
  // spawn returns, as the child has its own arguments by then.
  std::string copy = address;
  std::vector<char*> argv = {const_cast<char*>("xdg-open"), copy.data(), nullptr};
  pid_t pid = 0;
  // Returns an error number directly instead of setting errno; zero means the child was started.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
    log::Error("[ExternalAddress] Open - No browser could be started for " + address);
    return;
  }
  // Waiting collects the child's exit status, without which it would remain as a zombie. The
  // thread is detached, so it captures the pid by value.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace

void OpenWifiSettings() {
  if (IWifiSettings* current = WifiSettingsFacility::Current()) {
    current->Open();
  } else {
    ReportWifiSettings();
  }
}

void OpenExternalAddress(const std::string& address) {
  if (IExternalAddressOpener* current = ExternalAddressFacility::Current()) {
    current->Open(address);
  } else {
    ReportExternalAddress(address);
  }
}

void QuitApplication() {
  if (IAppQuit* current = AppQuitFacility::Current()) {
    current->Quit();
  } else {
    ReportQuit();
  }
}

void ReportingWifiSettings::Open() { ReportWifiSettings(); }

bool BrowserAddressOpener::IsWebAddress(const std::string& address) {
  size_t hostStart = 0;
  if (address.rfind("https://", 0) == 0) {
    hostStart = 8;
  } else if (address.rfind("http://", 0) == 0) {
    hostStart = 7;
  } else {
    return false;
  }
  if (address.size() <= hostStart || address[hostStart] == '/') return false;
  // Unsigned, so that UTF-8 bytes above 0x7f are not taken for negative values and refused as
  // control characters.
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

void BrowserAddressOpener::Open(const std::string& address) {
  ReportExternalAddress(address);
  if (!openInBrowser_) return;
  if (!IsWebAddress(address)) {
    log::Error("[ExternalAddress] Open - Not a web address, not opened: " + address);
    return;
  }
  LaunchBrowser(address);
}

void EngineQuit::Quit() {
  ReportQuit();
  // Without an engine the request is still reported, but there is nothing to stop.
  if (Engine* engine = Engine::Current()) engine->Quit();
}

}  // namespace kx::platform
