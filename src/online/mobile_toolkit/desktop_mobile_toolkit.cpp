/*
 * Answers the plug-in's calls from local files, uname, the locale and a clock, with the settings
 * able to replace the folder, locale and clock. The device id and the tokens share one folder,
 * resolved anew for each call. File failures are logged rather than thrown: the device id falls
 * back to a fresh one, and saving a token reports false.
 */
#include "online/mobile_toolkit/desktop_mobile_toolkit.h"

#include <sys/utsname.h>

#include <chrono>
#include <random>
#include <system_error>

#include "platform/build_settings.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/file_io.h"

namespace kx {
namespace {

constexpr size_t kDeviceIdLength = 32;  // 128 random bits in hex

// Accepts exactly what NewDeviceId produces. Upper-case digits fail, and so does an id followed by
// a newline, since that makes 33 characters.
bool IsDeviceId(const std::string& text) {
  if (text.size() != kDeviceIdLength) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string NewDeviceId() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  while (id.size() < kDeviceIdLength) {
    // One 32-bit draw gives eight digits, lowest four bits first, so four draws fill the id. A
    // draw of 0x1A, for example, appends a1000000.
    uint32_t bits = random();
    for (int i = 0; i < 8 && id.size() < kDeviceIdLength; ++i, bits >>= 4) id += kHex[bits & 0xF];
  }
  return id;
}

}  // namespace

DesktopMobileToolkit::DesktopMobileToolkit(DesktopMobileToolkitSettings settings) : settings_(std::move(settings)) {
  if (settings_.appVersion.empty()) settings_.appVersion = build::KX_APP_VERSION;
}

std::filesystem::path DesktopMobileToolkit::Folder() const {
  return settings_.folder.empty() ? platform::AppFolders::PersistentDataPath() : settings_.folder;
}

std::string DesktopMobileToolkit::DeviceUniqueId() {
  // Held from the read through the write, so a second thread asking at the same time finds the
  // file the first one wrote.
  std::lock_guard lock(mutex_);
  const std::filesystem::path path = Folder() / kDeviceIdFile;
  std::string stored;
  std::string error;
  switch (platform::ReadWholeFile(path, stored, &error)) {
    case platform::ReadFileResult::Ok:
      if (IsDeviceId(stored)) return stored;
      log::Error("[DesktopMobileToolkit] DeviceUniqueId - " + path.string() +
                 " does not hold a device id; making a new one");
      break;
    case platform::ReadFileResult::Failed:
      log::Error("[DesktopMobileToolkit] DeviceUniqueId - cannot read " + path.string() + ": " + error);
      break;
    // Nothing has been stored yet, which is normal on a first run and so is not logged.
    case platform::ReadFileResult::Missing:
      break;
  }
  std::string id = NewDeviceId();
  // A failed write still returns the new id, but it is not remembered: the next call finds no
  // valid file and makes another.
  if (!platform::WriteFileAtomically(path, id, 0600, &error))
    log::Error("[DesktopMobileToolkit] DeviceUniqueId - cannot write " + path.string() + ": " + error);
  return id;
}

std::string DesktopMobileToolkit::UserAgent() {
  std::string system = "unknown system";
  utsname name{};
  // When uname fails, the placeholder stays, giving for example App/2.0 (unknown system).
  if (uname(&name) == 0) system = std::string(name.sysname) + " " + name.release + "; " + name.machine;
  return settings_.appName + "/" + settings_.appVersion + " (" + system + ")";
}

std::string DesktopMobileToolkit::NetworkCountry() {
  std::shared_ptr<platform::ILocaleInfo> locale = settings_.locale ? settings_.locale : platform::GetLocaleInfo();
  return locale->getCountry();
}

double DesktopMobileToolkit::NetworkTime() {
  if (settings_.clock) return settings_.clock();
  using namespace std::chrono;
  // Counting in double keeps the fraction of a second: 1500 milliseconds after the epoch gives
  // 1.5.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::filesystem::path DesktopMobileToolkit::AccessTokenPath(std::optional<uint8_t> environment) const {
  std::string name = kAccessTokenFile;
  // Environment 3 gives crvmobile_access_token_3. Environment 0 gets the suffix _0 and so stays
  // apart from the file used when no environment is given.
  if (environment) name += "_" + std::to_string(*environment);
  return Folder() / name;
}

std::string DesktopMobileToolkit::GetAccessToken(std::optional<uint8_t> environment) {
  const std::filesystem::path path = AccessTokenPath(environment);
  std::string token;
  std::string error;
  // Only a failed read is logged; a missing file is the ordinary case of no stored token.
  if (platform::ReadWholeFile(path, token, &error) == platform::ReadFileResult::Failed)
    log::Error("[DesktopMobileToolkit] GetAccessToken - cannot read " + path.string() + ": " + error);
  return token;
}

bool DesktopMobileToolkit::SaveAccessToken(std::optional<uint8_t> environment, const std::string& token) {
  const std::filesystem::path path = AccessTokenPath(environment);
  std::string error;
  // Only the user may read it: the token opens the player's online session.
  if (platform::WriteFileAtomically(path, token, 0600, &error)) return true;
  log::Error("[DesktopMobileToolkit] SaveAccessToken - cannot write " + path.string() + ": " + error);
  return false;
}

void DesktopMobileToolkit::DeleteAccessToken(std::optional<uint8_t> environment) {
  const std::filesystem::path path = AccessTokenPath(environment);
  std::error_code ec;
  // The error_code overload reports a failure through ec instead of throwing. A file that does not
  // exist leaves ec clear, so deleting twice logs nothing.
  std::filesystem::remove(path, ec);
  if (ec)
    log::Error("[DesktopMobileToolkit] DeleteAccessToken - cannot delete " + path.string() + ": " + ec.message());
}

}  // namespace kx
