/*
 * Reads and writes the clock held by the current engine, which is looked up on every call, so
 * nothing is cached here. The setters replace unusable input before storing it.
 */
#include "platform/engine/time.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace kx {

namespace {
const Clock* Read() {
  Engine* engine = Engine::Current();
  return engine ? &engine->clock() : nullptr;
}
Clock* Write() {
  Engine* engine = Engine::Current();
  return engine ? &engine->clock() : nullptr;
}
}  // namespace

double Time::deltaTime() { return Read() ? Read()->deltaTime : 0; }
double Time::unscaledDeltaTime() { return Read() ? Read()->unscaledDeltaTime : 0; }
double Time::time() { return Read() ? Read()->time : 0; }
double Time::realtimeSinceStartup() { return Read() ? Read()->realtimeSinceStartup : 0; }
int64_t Time::frameCount() { return Read() ? Read()->frameCount : 0; }
int Time::targetFrameRate() { return Read() ? Read()->targetFrameRate : 0; }
double Time::timeScale() { return Read() ? Read()->timeScale : 0; }
double Time::maximumDeltaTime() { return Read() ? Read()->maximumDeltaTime : 0; }

void Time::SetTargetFrameRate(int framesPerSecond) {
  if (Clock* c = Write()) c->targetFrameRate = framesPerSecond > 0 ? framesPerSecond : 60;
}
void Time::SetTimeScale(double scale) {
  // NaN and infinity become 0 like negative scales, which stops scaled time.
  if (Clock* c = Write()) c->timeScale = (std::isfinite(scale) && scale > 0) ? scale : 0;
}
void Time::SetMaximumDeltaTime(double seconds) {
  // Zero is refused here, unlike for the scale: a zero cap would hold deltaTime at 0. The fallback
  // is a third of a second.
  if (Clock* c = Write()) c->maximumDeltaTime = (std::isfinite(seconds) && seconds > 0) ? seconds : 1.0 / 3.0;
}

}  // namespace kx
