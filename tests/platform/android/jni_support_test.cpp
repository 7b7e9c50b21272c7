// The Java VM plumbing every plug-in call stands on: threads attached and
// detached by the scope that attached them, texts that survive the trip in
// both directions, and Java exceptions that end as a logged failure.
#include "platform/android/jni_support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "jvm_fixture.h"
#include "platform/android/java_calls.h"

namespace kx::testing {
namespace {

using namespace platform::android;

bool ThreadIsAttached() {
  void* env = nullptr;
  return GetJavaVm()->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK;
}

class JniSupportTest : public JvmTest {};

TEST_F(JniSupportTest, TextsKeepEveryCharacterBothWays) {
  struct Case {
    const char* name;
    std::string text;
    int codePoints;
    int units;  // UTF-16
  };
  const Case cases[] = {
      {"Latin", "Kinexa", 6, 6},
      {"Accents", "Cr\xC3\xA9" "ation", 8, 8},
      {"Japanese", "\xE3\x83\x80\xE3\x83\xB3\xE3\x82\xB9", 3, 3},
      {"Emoji outside the basic plane", "\xF0\x9F\x95\xBA dance \xF0\x9F\x8E\xB5", 9, 11},
      {"Embedded NUL", std::string("a\0b", 3), 3, 3},
      {"Empty", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(c.text), std::to_string(c.codePoints) + "|" + std::to_string(c.units) + "|" + c.text);
  }
  // Broken UTF-8 from outside becomes the replacement character, not a crash.
  EXPECT_EQ(Describe("a\xFF" "b"), "3|3|a\xEF\xBF\xBD" "b");
}

TEST_F(JniSupportTest, ANativeThreadIsAttachedForTheScopeAndDetachedAfter) {
  bool attachedInside = false, attachedInNested = false, attachedAfterNested = false, attachedAfter = true;
  std::thread worker([&] {
    {
      ScopedJniEnv outer;
      ASSERT_TRUE(outer);
      attachedInside = ThreadIsAttached();
      {
        ScopedJniEnv nested;
        attachedInNested = nested && ThreadIsAttached();
      }
      // The inner scope did not attach, so it must not detach.
      attachedAfterNested = ThreadIsAttached();
      EXPECT_EQ(Describe("x"), "1|1|x");
    }
    attachedAfter = ThreadIsAttached();
  });
  worker.join();
  EXPECT_TRUE(attachedInside);
  EXPECT_TRUE(attachedInNested);
  EXPECT_TRUE(attachedAfterNested);
  EXPECT_FALSE(attachedAfter);
}

TEST_F(JniSupportTest, JavaExceptionsAndMissingPiecesAreFailuresNotCrashes) {
  JNIEnv* env = Env();
  GlobalRef recorder = FindAppClass(env, "kx.testing.Recorder");
  ASSERT_TRUE(recorder);
  auto cls = static_cast<jclass>(recorder.get());
  FailIn("boom");
  jvalue args[2];
  LocalFrame frame(env, 4);
  args[0].l = NewJavaString(env, "boom");
  args[1].l = NewJavaString(env, "");
  EXPECT_FALSE(CallStaticVoid(env, cls, {"record", "(Ljava/lang/String;Ljava/lang/String;)V"}, args));
  EXPECT_FALSE(env->ExceptionCheck()) << "cleared";
  EXPECT_FALSE(CallStaticVoid(env, cls, {"noSuchMethod", "()V"}));
  EXPECT_FALSE(CallStaticString(env, cls, {"joined", "()I"})) << "wrong signature";
  EXPECT_FALSE(FindAppClass(env, "no.such.Plugin"));
  EXPECT_FALSE(env->ExceptionCheck());
  // The VM is still fine afterwards.
  EXPECT_EQ(Describe("ok"), "2|2|ok");
}

}  // namespace
}  // namespace kx::testing
