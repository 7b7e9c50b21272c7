/*
 * Collects accelerometer readings pushed from Java and serves them frame by frame. The Java
 * listener carries a numeric handle; OnReadingNative looks it up to find the queue, scales the
 * reading and appends it under the queue's lock, and FrameReadings empties the queue once per
 * frame. The queue is what the two threads share; the start, pause and frame fields belong to the
 * frame thread.
 */
#include "platform/android/android_accelerometer.h"

#include <deque>
#include <mutex>

#include "platform/android/android_activity.h"
#include "platform/android/android_platform.h"
#include "platform/android/java_calls.h"
#include "platform/android/java_objects.h"
#include "platform/android/native_handles.h"
#include "platform/build_settings.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"

namespace kx::platform::android {

struct AndroidAccelerometer::Queue {
  std::mutex mutex;
  std::deque<AccelerometerReading> readings;
  // Off while paused: the service may still deliver a reading it took
  // before the listener was unregistered.
  bool accepting = true;
};

namespace {

constexpr float kStandardGravity = 9.80665f;

NativeHandles<AndroidAccelerometer::Queue>& Queues() {
  static NativeHandles<AndroidAccelerometer::Queue> queues;
  return queues;
}

void JNICALL OnReadingNative(JNIEnv*, jclass, jlong handle, jfloat x, jfloat y, jfloat z) {
  // The shared pointer keeps the queue alive until this call ends, even if the accelerometer is
  // destroyed meanwhile.
  std::shared_ptr<AndroidAccelerometer::Queue> queue = Queues().Find(handle);
  if (!queue) return;
  std::lock_guard lock(queue->mutex);
  if (!queue->accepting) return;
  // At 1000 readings the oldest goes before the new one is added, so the size never passes 1000.
  if (queue->readings.size() >= AndroidAccelerometer::kMaxQueued) queue->readings.pop_front();
  queue->readings.push_back({-x / kStandardGravity, -y / kStandardGravity, -z / kStandardGravity});
}

const JNINativeMethod kListenerMethods[] = {
    {const_cast<char*>("nativeReading"), const_cast<char*>("(JFFF)V"), reinterpret_cast<void*>(&OnReadingNative)},
};

}  // namespace

AndroidAccelerometer::AndroidAccelerometer(const std::string& listenerClass) : queue_(std::make_shared<Queue>()) {
  // The handle and the native method must be in place before the listener starts, since readings
  // may arrive at once. An early return leaves listener_ null, which Start and Stop both allow
  // for.
  handle_ = Queues().Add(queue_);
  ScopedJniEnv env;
  if (!env) return;
  GlobalRef cls = FindAppClass(env.get(), listenerClass);
  if (!cls || !RegisterNativeMethods(env.get(), static_cast<jclass>(cls.get()), kListenerMethods, 1,
                                     "AccelerometerListener")) {
    return;
  }
  jvalue args[2];
  args[0].j = handle_;
  listener_ = NewJavaObject(env.get(), static_cast<jclass>(cls.get()), "(J)V", args, "AccelerometerListener");
  if (!Start()) log::Error("[Android] AndroidAccelerometer - The sensor service gives no accelerometer readings");
}

AndroidAccelerometer::~AndroidAccelerometer() {
  Queues().Remove(handle_);
  Stop();
}

bool AndroidAccelerometer::Start() {
  ScopedJniEnv env;
  if (!env || !listener_) return false;
  GlobalRef activity = CurrentActivity(env.get());
  if (!activity) return false;
  jvalue args[2];
  args[0].l = static_cast<jobject>(activity.get());
  // The sample period in microseconds: 100 Hz would give 10000.
  args[1].i = static_cast<jint>(1e6 / build::KX_ACCEL_SAMPLE_RATE_HZ);
  started_ = CallBool(env.get(), static_cast<jobject>(listener_.get()), {"start", "(Landroid/content/Context;I)Z"},
                      args)
                 .value_or(false);
  return started_;
}

void AndroidAccelerometer::Stop() {
  started_ = false;
  if (!listener_) return;
  ScopedJniEnv env;
  if (env) CallVoid(env.get(), static_cast<jobject>(listener_.get()), {"stop", "()V"});
}

void AndroidAccelerometer::OnApplicationPause(bool paused) {
  // A repeated pause must end here: restart_ would otherwise be copied from started_ after Stop
  // had cleared it, and the listener would stay off on return.
  if (paused == paused_) return;
  paused_ = paused;
  {
    // Clearing and switching off under one lock leaves no gap for a reading to slip in between.
    std::lock_guard lock(queue_->mutex);
    queue_->readings.clear();
    queue_->accepting = !paused;
  }
  // The frame's list was taken before the pause.
  frameReadings_.clear();
  frame_ = -1;
  if (paused) {
    // Only a listener that ran before is registered again on return.
    restart_ = started_;
    Stop();
  } else if (restart_ && !Start()) {
    log::Error("[Android] AndroidAccelerometer - The sensor service refused the accelerometer on return");
  }
}

std::vector<AccelerometerReading> AndroidAccelerometer::FrameReadings() {
  const int64_t frame = Time::frameCount();
  // A second call in the same frame gets the same list; without this test it would find the queue
  // already drained.
  if (frame == frame_) return frameReadings_;
  frame_ = frame;
  frameReadings_.clear();
  std::lock_guard lock(queue_->mutex);
  frameReadings_.assign(queue_->readings.begin(), queue_->readings.end());
  queue_->readings.clear();
  return frameReadings_;
}

float AndroidAccelerometer::MaximumRange() {
  // The plug-in is asked until it answers; its answer does not change.
  if (range_ <= 0) range_ = AndroidAccelerometerMaxRange();
  return range_;
}

}  // namespace kx::platform::android
