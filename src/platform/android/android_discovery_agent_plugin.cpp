/*
 * Drives a Java discovery plug-in through JNI and registers it with the app.
 * InstallDiscoveryAgentPluginHost supplies the factory and the activity; Create builds the Java
 * object, and the other methods forward to it, each with its own ScopedJniEnv. A failed command
 * simply returns, while a failed query answers with a value that ends the search or yields no
 * console.
 */
#include "platform/android/android_discovery_agent_plugin.h"

#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"

namespace kx::platform::android {

std::unique_ptr<AndroidDiscoveryAgentPlugin> AndroidDiscoveryAgentPlugin::Create() {
  ScopedJniEnv env;
  if (!env) return nullptr;
  GlobalRef cls = FindAppClass(env.get(), kJavaClass);
  if (!cls) return nullptr;
  jmethodID constructor = env->GetMethodID(static_cast<jclass>(cls.get()), "<init>", "()V");
  if (CheckException(env.get(), "DiscoveryAgent.<init>") || !constructor) return nullptr;
  jobject object = env->NewObject(static_cast<jclass>(cls.get()), constructor);
  if (CheckException(env.get(), "DiscoveryAgent.<init>") || !object) return nullptr;
  // The global reference lets later calls and other threads use the object, which a local one
  // would not.
  GlobalRef global = MakeGlobalRef(env.get(), object);
  env->DeleteLocalRef(object);
  return std::unique_ptr<AndroidDiscoveryAgentPlugin>(new AndroidDiscoveryAgentPlugin(std::move(global)));
}

void AndroidDiscoveryAgentPlugin::setContext(void* activity) {
  ScopedJniEnv env;
  if (!env) return;
  jvalue args[1];
  // The pointer is only borrowed, so the caller's reference must stay valid during the call.
  args[0].l = static_cast<jobject>(activity);
  CallVoid(env.get(), object_.get(), {"setContext", "(Landroid/content/Context;)V"}, args);
}

void AndroidDiscoveryAgentPlugin::discover(const std::vector<std::string>& titleIds) {
  ScopedJniEnv env;
  if (!env) return;
  // Holds the String class and the array, and releases both on every way out.
  LocalFrame frame(env.get(), 8);
  if (!frame.ok()) return;
  jclass stringClass = env->FindClass("java/lang/String");
  if (CheckException(env.get(), "DiscoveryAgent.discover") || !stringClass) return;
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(titleIds.size()), stringClass, nullptr);
  if (CheckException(env.get(), "DiscoveryAgent.discover") || !array) return;
  for (size_t i = 0; i < titleIds.size(); ++i) {
    // One local reference per title, freed at each turn.
    LocalFrame element(env.get(), 2);
    if (!element.ok()) return;
    jstring title = NewJavaString(env.get(), titleIds[i]);
    // One title that cannot be converted abandons the call: Java gets the whole list or no
    // discover call.
    if (!title) return;
    // The array keeps its own reference to the string, so the turn's frame can free title.
    env->SetObjectArrayElement(array, static_cast<jsize>(i), title);
    if (CheckException(env.get(), "DiscoveryAgent.discover")) return;
  }
  jvalue args[1];
  args[0].l = array;
  CallVoid(env.get(), object_.get(), {"discover", "([Ljava/lang/String;)V"}, args);
}

void AndroidDiscoveryAgentPlugin::update() {
  ScopedJniEnv env;
  if (env) CallVoid(env.get(), object_.get(), {"update", "()V"});
}

bool AndroidDiscoveryAgentPlugin::isCompleted() {
  ScopedJniEnv env;
  // Without a Java environment the search cannot be followed, so it counts as finished.
  if (!env) return true;
  // A plug-in that cannot say ends the search rather than keep it open.
  return CallBool(env.get(), object_.get(), {"isCompleted", "()Z"}).value_or(true);
}

int AndroidDiscoveryAgentPlugin::getDiscoveredConsoleCount() {
  ScopedJniEnv env;
  if (!env) return 0;
  return CallInt(env.get(), object_.get(), {"getDiscoveredConsoleCount", "()I"}).value_or(0);
}

std::optional<DiscoveredConsoleObject> AndroidDiscoveryAgentPlugin::getDiscoveredConsole(int index) {
  ScopedJniEnv env;
  if (!env) return std::nullopt;
  LocalFrame frame(env.get(), 4);
  if (!frame.ok()) return std::nullopt;
  jvalue args[1];
  args[0].i = index;
  jobject console = CallObject(env.get(), object_.get(), {"getDiscoveredConsole", "(I)Ljava/lang/Object;"}, args);
  if (!console) return std::nullopt;
  std::optional<std::string> ip = StringField(env.get(), console, "ip");
  std::optional<std::string> name = StringField(env.get(), console, "name");
  std::optional<std::string> titleId = StringField(env.get(), console, "titleId");
  // A console with an unreadable field is given as no console, so callers never see a half-filled
  // one.
  if (!ip || !name || !titleId) return std::nullopt;
  return DiscoveredConsoleObject{*ip, *name, *titleId};
}

void InstallDiscoveryAgentPluginHost() {
  // Static because the host receives only the raw pointer; a local GlobalRef would release the
  // activity on return.
  static GlobalRef activity;
  {
    ScopedJniEnv env;
    if (env) activity = CurrentActivity(env.get());
  }
  DiscoveryAgentPluginHost host;
  host.create = []() -> std::unique_ptr<IDiscoveryAgentPlugin> { return AndroidDiscoveryAgentPlugin::Create(); };
  host.currentActivity = activity.get();
  SetDiscoveryAgentPluginHost(std::move(host));
}

}  // namespace kx::platform::android
