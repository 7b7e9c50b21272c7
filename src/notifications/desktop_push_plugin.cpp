/*
 * Plays the push service on a desktop host, driven by a process-wide settings object that each
 * plug-in copies when it is built. The constructor settles which token will be given out, from the
 * settings, the token file or a random one. Registration then opens getToken, which counts down
 * its delay before it returns that token and stores a new one. A launch through a notification
 * goes to the events interface once, from whichever of initialize and the later check first finds
 * both the events and a launch.
 */
#include "notifications/desktop_push_plugin.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "json/json.h"
#include "platform/storage/app_folders.h"

namespace kx::push {

namespace {

std::string RandomToken() {
  std::random_device device;
  std::mt19937_64 random(device());
  static const char kHex[] = "0123456789abcdef";
  std::string token = "kx-desktop-";
  for (int i = 0; i < 32; ++i) token += kHex[random() % 16];
  return token;
}

// Joins in its destructor because destroying a std::thread that is still joinable ends the
// process. Dropping the last handle therefore blocks until the callback has returned.
struct JoinedThread {
  std::thread thread;
  ~JoinedThread() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

std::optional<NotificationLaunch> NotificationLaunch::Parse(const std::string& json, std::string* error) {
  LightJSON::JSONPtr parsed = LightJSON::JSON::TryParse(json);
  if (!parsed || !parsed->IsObject()) {
    if (error) *error = "expected a JSON object";
    return std::nullopt;
  }
  NotificationLaunch launch;
  launch.payload = parsed->GetFieldAsString("payload");
  launch.isRemote = parsed->GetFieldAsBool("remote", true);
  launch.isForeground = parsed->GetFieldAsBool("foreground", false);
  launch.haldenNotificationId = parsed->GetFieldAsString("haldenNotificationId");
  launch.haldenTemplateId = parsed->GetFieldAsString("haldenTemplateId");
  launch.haldenJobExecutionId = parsed->GetFieldAsString("haldenJobExecutionId");
  return launch;
}

DesktopPushSettings& DesktopPushPlugin::Settings() {
  static DesktopPushSettings settings;
  return settings;
}

DesktopPushPlugin::DependencyCheck DesktopPushPlugin::CheckAndFixDependenciesAsync(
    std::function<void(bool available, std::string status)> onResult) {
  // Read on the caller's thread, so the worker never touches the shared settings.
  const bool available = Settings().dependenciesAvailable;
  auto worker = std::make_shared<JoinedThread>();
  worker->thread = std::thread([available, onResult = std::move(onResult)]() {
    onResult(available, available ? "Available" : "UnavailableOther");
  });
  // The handle's type is void, but the shared pointer still runs the JoinedThread destructor it
  // was made with.
  return worker;
}

namespace {

std::filesystem::path TokenFile() { return platform::AppFolders::PersistentDataPath() / DesktopPushPlugin::kTokenFile; }

}  // namespace

DesktopPushPlugin::DesktopPushPlugin() : settings_(Settings()) {
  permission_ = settings_.permissionGranted;
  // A token from the settings wins over the file and is never written to it.
  if (!settings_.token.empty()) {
    token_ = settings_.token;
    return;
  }
  // A device keeps its push token from one launch to the next.
  std::ifstream file(TokenFile());
  if (file && std::getline(file, token_) && !token_.empty()) {
    // Changes this plug-in's copy only; a stored token is given on the first call after
    // registration.
    settings_.tokenDelayFrames = 0;
    return;
  }
  token_ = RandomToken();
  tokenIsNew_ = true;
}

void DesktopPushPlugin::initialize(IPushNotificationsEvents* events) {
  events_ = events;
  ReportLaunch();
}

void DesktopPushPlugin::checkAppWasOpenedViaNotification() { ReportLaunch(); }

void DesktopPushPlugin::ReportLaunch() {
  if (launchReported_ || !events_ || !settings_.openedByNotification) return;
  // Set before the call, so an event handler that asks for the check again does not get the launch
  // twice.
  launchReported_ = true;
  const NotificationLaunch& launch = *settings_.openedByNotification;
  events_->OnNotificationReceived(launch.payload, launch.isRemote, launch.isForeground, launch.haldenNotificationId,
                                  launch.haldenTemplateId, launch.haldenJobExecutionId);
}

std::string DesktopPushPlugin::getToken() {
  if (!registered_) return "";
  // With a delay of 2, the first two calls after registration return the empty text and the third
  // the token. Calls before registration do not count.
  if (tokenCalls_ < settings_.tokenDelayFrames) {
    ++tokenCalls_;
    return "";
  }
  if (tokenIsNew_) {
    // A new token reaches the file only when it is first given out, so a run that never gets this
    // far leaves none behind. A folder that cannot be made raises no exception here, and the token
    // is still returned.
    tokenIsNew_ = false;
    std::error_code ec;
    std::filesystem::create_directories(TokenFile().parent_path(), ec);
    std::ofstream(TokenFile(), std::ios::trunc) << token_ << '\n';
  }
  return token_;
}

}  // namespace kx::push
