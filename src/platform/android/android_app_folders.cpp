/*
 * Points AppFolders at the directories the current activity reports. ActivityFolder chains two
 * Java calls and returns a checked path; InstallAndroidAppFolders needs both paths before it sets
 * either.
 */
#include "platform/android/android_app_folders.h"

#include <optional>
#include <string>

#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"

namespace kx::platform::android {
namespace {

// activity.<getter>().getAbsolutePath()
std::optional<std::string> ActivityFolder(JNIEnv* env, jobject activity, const char* getter) {
  // Frees the File and String references on return; the path has been copied into a std::string by
  // then.
  LocalFrame frame(env, 4);
  if (!frame.ok()) return std::nullopt;
  jobject folder = CallObject(env, activity, {getter, "()Ljava/io/File;"});
  if (!folder) return std::nullopt;
  jobject path = CallObject(env, folder, {"getAbsolutePath", "()Ljava/lang/String;"});
  if (!path) return std::nullopt;
  std::string text = ToUtf8(env, static_cast<jstring>(path));
  // Only an absolute path is taken: "/a/files" passes, "a/files" does not. The empty test comes
  // first because front() needs a character.
  if (text.empty() || text.front() != '/') return std::nullopt;
  return text;
}

}  // namespace

bool InstallAndroidAppFolders() {
  ScopedJniEnv env;
  if (!env) return false;
  GlobalRef activity = CurrentActivity(env.get());
  if (!activity) return false;
  const auto files = ActivityFolder(env.get(), static_cast<jobject>(activity.get()), "getFilesDir");
  const auto cache = ActivityFolder(env.get(), static_cast<jobject>(activity.get()), "getCacheDir");
  if (!files || !cache) {
    log::Error("[Android] InstallAndroidAppFolders - The activity gives no files or cache folder");
    return false;
  }
  AppFolders::SetPersistentDataPath(*files);
  AppFolders::SetTemporaryCachePath(*cache);
  return true;
}

}  // namespace kx::platform::android
