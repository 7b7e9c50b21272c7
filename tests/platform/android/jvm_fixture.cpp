#include "jvm_fixture.h"

#include <string>

#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"
#include "platform/android/jni_support.h"

// The VM handles SIGSEGV itself (null checks, safepoints) and keeps what it
// allocated (its own and its zip reader's, for the class path) until the
// process ends; the address sanitizer must let it.
extern "C" const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\nleak:libjli.so\nleak:libjava.so\nleak:libzip.so\nleak:libz.so\n"; }

namespace kx::testing {
namespace {

using platform::android::CallStaticString;
using platform::android::CallStaticVoid;
using platform::android::FindAppClass;
using platform::android::GlobalRef;
using platform::android::LocalFrame;
using platform::android::NewJavaString;
using platform::android::ScopedJniEnv;

JavaVM* gVm = nullptr;
// A JNIEnv is valid on its own thread alone, so this one serves the thread that created the VM.
JNIEnv* gMainEnv = nullptr;

jclass Recorder() {
  // Looked up at the first call, which has to come after the VM exists, and then held as a global
  // reference.
  static GlobalRef recorder = FindAppClass(gMainEnv, "kx.testing.Recorder");
  return static_cast<jclass>(recorder.get());
}

}  // namespace

void JvmTest::SetUpTestSuite() {
  // A later suite in the same process reuses the running VM.
  if (gVm) return;
  std::string classPath = std::string("-Djava.class.path=") + KX_ANDROID_STANDINS_JAR;
  JavaVMOption options[3];
  // The option points into classPath's buffer, so the string has to live until JNI_CreateJavaVM
  // returns.
  options[0].optionString = classPath.data();
  options[1].optionString = const_cast<char*>("-Xrs");  // signals other than the VM's own stay the process's
  options[2].optionString = const_cast<char*>("-XX:+UseSerialGC");
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = 3;
  args.options = options;
  // With JNI_FALSE an unknown option makes the creation fail instead of being skipped.
  args.ignoreUnrecognized = JNI_FALSE;
  void* env = nullptr;
  ASSERT_EQ(JNI_CreateJavaVM(&gVm, &env, &args), JNI_OK);
  gMainEnv = static_cast<JNIEnv*>(env);
  platform::android::SetJavaVm(gVm, gMainEnv);
}

void JvmTest::SetUp() {
  ASSERT_NE(gVm, nullptr);
  platform::android::SetPlayerClass(platform::android::kDefaultPlayerClass);
  ASSERT_NE(Recorder(), nullptr);
  ASSERT_TRUE(CallStaticVoid(gMainEnv, Recorder(), {"reset", "()V"}));
}

JNIEnv* JvmTest::Env() { return gMainEnv; }

std::string JvmTest::Calls() {
  ScopedJniEnv env;
  return CallStaticString(env.get(), Recorder(), {"joined", "()Ljava/lang/String;"}).value_or("<failed>");
}

void JvmTest::FailIn(const std::string& method) {
  ScopedJniEnv env;
  LocalFrame frame(env.get(), 2);
  jvalue args[1];
  args[0].l = NewJavaString(env.get(), method);
  CallStaticVoid(env.get(), Recorder(), {"failIn", "(Ljava/lang/String;)V"}, args);
}

void JvmTest::SetLocale(const std::string& language, const std::string& country) {
  ScopedJniEnv env;
  LocalFrame frame(env.get(), 3);
  jvalue args[2];
  args[0].l = NewJavaString(env.get(), language);
  args[1].l = NewJavaString(env.get(), country);
  CallStaticVoid(env.get(), Recorder(), {"setLocale", "(Ljava/lang/String;Ljava/lang/String;)V"}, args);
}

std::string JvmTest::Describe(const std::string& text) {
  // From whichever thread the test runs it on.
  ScopedJniEnv env;
  LocalFrame frame(env.get(), 2);
  jvalue args[1];
  args[0].l = NewJavaString(env.get(), text);
  return CallStaticString(env.get(), Recorder(), {"describe", "(Ljava/lang/String;)Ljava/lang/String;"}, args)
      .value_or("<failed>");
}

}  // namespace kx::testing
