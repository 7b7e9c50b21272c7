/*
 * Shows the engine's interface in an SDL window with a fixed logical size and feeds the window's
 * input back to the engine. Run opens the window, attaches to the engine and hands the thread to a
 * RealTimeDriver; at each frame's start PumpEvents routes SDL events to the keyboard,
 * accelerometer, pointers and back key, and at its end Render draws only if the picture would
 * change. IdleSeconds tells the driver when it may sleep, and an SDL event, including the one
 * PushWakeEvent posts, ends that sleep. Attach installs process-wide services that Detach puts
 * back, so the engine must live until Detach has run.
 */
#include "platform/ui/desktop/desktop_host.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/engine/application.h"
#include "platform/engine/frame_wake.h"
#include "platform/engine/real_time_driver.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/sensors/accelerometer.h"
#include "platform/ui/gestures/gesture_library.h"
#include "platform/ui/input/back_key.h"
#include "platform/ui/input/pointer_input.h"
#include "platform/ui/sensors/sdl_controller_accelerometer.h"
#include "platform/ui/templates/theme.h"

namespace kx::ui {
namespace {

// The arrow keys' finger, out of the range of real touches.
constexpr int kSyntheticSwipePointerId = 1000;
// Stands in for the display's density when SDL reports none, so Open still divides it by the
// window scale.
constexpr float kUnknownDisplayDpi = 160;
// A vibration shorter than this would not be seen.
constexpr double kMinimumPulseSeconds = 0.15;
// Thickness of the vibration frame in logical pixels, not window pixels.
constexpr int kPulseBorder = 24;

// The user event that cuts the frame loop's wait short when another thread
// hands work over; one in the queue at a time is enough.
std::atomic<Uint32> g_wakeEvent{0};
std::atomic<bool> g_wakePending{false};

// Does nothing until Open has registered the event type. The exchange lets only the first of
// several callers push; the others rely on the event already queued.
void PushWakeEvent() {
  const Uint32 type = g_wakeEvent.load(std::memory_order_acquire);
  if (type == 0 || g_wakePending.exchange(true, std::memory_order_acq_rel)) return;
  SDL_Event event{};
  event.type = type;
  // SDL_PushEvent is safe from any thread; a full queue wakes the loop too.
  if (SDL_PushEvent(&event) < 0) g_wakePending.store(false, std::memory_order_release);
}

// The whole text must be a number, so an empty string and "1.5x" both fail. The finite check is
// needed because from_chars accepts "inf" and "nan". On false, out may already hold the number
// that was read.
bool ParseFloat(const std::string& text, float& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Wants exactly four whole numbers of 0 or more, without spaces: "44,34,0,0" passes, while
// "44,34", "44,,0,0" and "44, 34,0,0" fail. The result is written only after all four have passed.
bool ParseInsets(const std::string& text, SafeAreaInsets& out) {
  int values[4] = {0, 0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), values[i]);
    if (ec != std::errc() || ptr != part.data() + part.size() || part.empty() || values[i] < 0) return false;
    if (comma == std::string::npos) {
      if (i != 3) return false;
      break;
    }
    // A comma after the fourth number means there is a fifth part.
    if (i == 3) return false;
    start = comma + 1;
  }
  out = {values[0], values[1], values[2], values[3]};
  return true;
}

}  // namespace

// Takes the options it knows, with their values, out of args and leaves the others in their order
// for the caller. On false, error holds the reason and args is untouched, but settings may already
// have changed.
bool ParseDesktopArguments(std::vector<std::string>& args, DesktopHostSettings& settings, std::string& error) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop does not read it as an option; a still refers to the
    // option's name for the messages. The next argument is taken whatever it looks like, so in
    // "--dpi --safe-area" the second word is the value and fails as a number.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--window-scale") {
      if (!value(v)) return false;
      if (!ParseFloat(v, settings.windowScale) || settings.windowScale <= 0 || settings.windowScale > 8) {
        error = "--window-scale wants a number above 0 and at most 8, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--safe-area") {
      if (!value(v)) return false;
      if (!ParseInsets(v, settings.safeAreaInsets)) {
        error = "--safe-area wants top,bottom,left,right in pixels, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--dpi") {
      if (!value(v)) return false;
      if (!ParseFloat(v, settings.dpi) || settings.dpi <= 0) {
        error = "--dpi wants a number above 0, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--controller-accelerometer") {
      settings.controllerAccelerometer = true;
    } else {
      rest.push_back(a);
    }
  }
  args.swap(rest);
  return true;
}

DesktopHost::DesktopHost(DesktopHostSettings settings) : settings_(std::move(settings)) {
  // Both sizes are divisors in the scale computations, so they must not be 0.
  settings_.logicalWidth = std::max(1, settings_.logicalWidth);
  settings_.logicalHeight = std::max(1, settings_.logicalHeight);
}

DesktopHost::~DesktopHost() {
  // The order matters: first the engine stops calling this host, then the textures go while their
  // renderer still exists, then the renderer, its window and finally the video subsystem.
  Detach();
  ui_.ReleaseTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DesktopHost::Open() {
  if (window_) return true;
  // The first click on a window that is not focused is a click all the
  // same, as a tap is on a phone.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // With both translations off, one press does not arrive twice, as a finger and as a mouse click.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log::Error(std::string("[DesktopHost] Open - no display: ") + SDL_GetError());
    return false;
  }
  // Set before the window is made, so the destructor shuts video down even if a later step fails.
  videoStarted_ = true;
  // The event type is shared by all hosts in the process and registered once. If SDL has none left
  // it stays 0, and Run then keeps idle sleep off.
  if (g_wakeEvent.load(std::memory_order_acquire) == 0) {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) g_wakeEvent.store(type, std::memory_order_release);
  }

  scale_ = settings_.windowScale;
  // No explicit scale means fitting the display: a displayFraction of 0.9, a usable height of 1000
  // and a logical height of 2000 give 0.45.
  if (scale_ <= 0) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
      scale_ = settings_.displayFraction * static_cast<float>(usable.h) / static_cast<float>(settings_.logicalHeight);
    } else {
      scale_ = 0.4f;
    }
  }
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(settings_.logicalWidth) * scale_)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(settings_.logicalHeight) * scale_)));
  window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE);
  if (!window_) {
    log::Error(std::string("[DesktopHost] Open - no window: ") + SDL_GetError());
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  // Software rendering is the fallback when no accelerated renderer can be made.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    log::Error(std::string("[DesktopHost] Open - no renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window_);
    // Must be null again, or the next Open would take the window for a finished one and return
    // true without a renderer.
    window_ = nullptr;
    return false;
  }
  // From here on SDL scales drawing and mouse event positions to logical pixels and letterboxes a
  // window of another shape.
  SDL_RenderSetLogicalSize(renderer_, settings_.logicalWidth, settings_.logicalHeight);

  float dpi = settings_.dpi;
  if (dpi <= 0) {
    float displayDpi = 0;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayDPI(display, &displayDpi, nullptr, nullptr) != 0 || !(displayDpi > 0)) {
      displayDpi = kUnknownDisplayDpi;
    }
    // Density is counted in logical pixels: at scale 0.5 a 100 dpi display shows 200 of them per
    // inch. A density given in the settings is used as it is.
    dpi = displayDpi / scale_;
  }
  ScreenMetrics metrics;
  metrics.width = settings_.logicalWidth;
  metrics.height = settings_.logicalHeight;
  metrics.dpi = dpi;
  Screen::SetMetrics(metrics);
  Screen::SetSafeAreaInsets(settings_.safeAreaInsets);

  SDL_RendererInfo info;
  const char* driver = SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "?";
  log::Info("[DesktopHost] Open - window " + std::to_string(w) + "x" + std::to_string(h) + " (" + driver + "), " +
            std::to_string(static_cast<int>(std::lround(dpi))) + " dpi");
  return true;
}

void DesktopHost::Attach(Engine& engine) {
  // Detaching first avoids double subscriptions, and keeps this host's own keyboard and vibration
  // from being saved below as the previous ones.
  Detach();
  engine_ = &engine;
  if (!PointerInput::Current()) CreateEventSystem();
  previousKeyboard_ = TouchKeyboard::Current();
  previousVibration_ = platform::Vibration::Current();
#if !defined(__ANDROID__)
  // On the phone the library's loading installed the phone's keyboard and
  // vibrator, which SDL's window must not hide.
  TouchKeyboard::Install(&keyboard_);
  platform::Vibration::Install(&vibration_);
#endif
  vibration_.OnPulse.Subscribe(&subscriptions_, [this](int ms) {
    // A 20 ms pulse is stretched to 0.15 s, while a 400 ms one lasts 0.4 s. A new pulse replaces
    // whatever was left of the one before.
    pulseLength_ = std::max(kMinimumPulseSeconds, ms / 1000.0);
    pulseUntil_ = Time::realtimeSinceStartup() + pulseLength_;
  });
  engine.OnFrameBegin.Subscribe(&subscriptions_, [this] { PumpEvents(); });
  engine.OnRender.Subscribe(&subscriptions_, [this] { Render(); });
  if (settings_.controllerAccelerometer) {
    // Shared with the platform's accelerometer slot; PumpEvents offers it the events that the
    // keyboard did not take.
    accelerometer_ = std::make_shared<platform::SdlControllerAccelerometer>();
    platform::SetAccelerometer(accelerometer_);
  }
  engine.application().operatingSystem = SDL_GetPlatform();
}

void DesktopHost::Detach() {
  // Makes a second call harmless, so Attach, Run and the destructor can all call it without
  // asking.
  if (!engine_) return;
  subscriptions_.Clear();
  // The previous service comes back only if this host's is still installed; one that somebody else
  // installed meanwhile stays.
  if (TouchKeyboard::Current() == &keyboard_) TouchKeyboard::Install(previousKeyboard_);
  if (platform::Vibration::Current() == &vibration_) platform::Vibration::Install(previousVibration_);
  keyboard_.Close();
  if (accelerometer_) {
    if (platform::GetAccelerometer() == accelerometer_) platform::SetAccelerometer(nullptr);
    accelerometer_.reset();
  }
  engine_ = nullptr;
}

// Blocks until the driver stops. False means only that the window could not be opened, in which
// case the engine was never attached.
bool DesktopHost::Run(Engine& engine) {
  if (!Open()) return false;
  Attach(engine);
  RealTimeDriver driver(engine);
  // Between frames the thread waits for the next one that has something to
  // do, or for input or another thread's hand-over, which starts the next
  // frame at once.
  // KX_FRAME_DEMANDS=1 logs, every few seconds, the frames run and what
  // asked for the last of them: what keeps an idle screen awake.
  const char* trace = std::getenv("KX_FRAME_DEMANDS");
  const bool traceDemands = trace && *trace && std::string(trace) != "0";
  double nextTrace = 0;
  // The lambda holds references to locals of Run, which is sound because the driver calls it only
  // while driver.Run is on the stack. nextTrace is kept by reference so that the five-second
  // spacing lasts from call to call.
  driver.waitUntil = [this, &engine, &driver, traceDemands, &nextTrace](std::chrono::steady_clock::time_point next) {
    if (traceDemands && Time::realtimeSinceStartup() >= nextTrace) {
      nextTrace = Time::realtimeSinceStartup() + 5;
      std::string line = "[DesktopHost] frame demands - " + std::to_string(driver.framesRun()) + " frames, " +
                         std::to_string(driver.idleWaits()) + " idle waits;";
      if (IdleSeconds() <= 0) line += " the window;";
      for (const std::string& who : engine.FrameDemands()) line += " " + who + ";";
      log::Info(line);
    }
    // Rounded up to whole milliseconds: 0.3 ms left waits 1 ms, where rounding down would give 0
    // and turn the last stretch into a busy loop.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
    // With a null event SDL leaves what arrived in the queue, so PumpEvents still finds it.
    if (left.count() > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(left.count()));
  };
  // Long sleeps need the wake event: without it, work handed over by another thread could not cut
  // them short.
  driver.idleSleep = g_wakeEvent.load(std::memory_order_acquire) != 0 && settings_.idleWakeSeconds > 0;
  driver.maxIdleSeconds = settings_.idleWakeSeconds;
  driver.idleSeconds = [this] { return IdleSeconds(); };
  // Installed only while the loop runs, since nobody waits for the wake events outside it.
  SetFrameWaker(&PushWakeEvent);
  driver.Run();
  SetFrameWaker(nullptr);
  log::Info("[DesktopHost] Run - " + std::to_string(driver.framesRun()) + " frames, " +
            std::to_string(driver.idleWaits()) + " idle waits");
  Detach();
  return true;
}

Vector2 DesktopHost::FromLogical(float x, float y) const {
  // SDL's logical pixels are y-down; the interface's are y-up.
  return {x, static_cast<float>(settings_.logicalHeight) - y};
}

// Goes from the interface's y-up pixels to the window's y-down ones. A 1000x2000 screen in a
// 600x1000 window has scale 0.5 and side bars of 50, so the point (500, 500) lands on (300, 750).
// Without a window the result is (0, 0).
Vector2 DesktopHost::ScreenToWindow(Vector2 screen) const {
  int ww = 0;
  int wh = 0;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  // The phone fills the window but for the letterbox of a resized window.
  const float sx = static_cast<float>(ww) / static_cast<float>(settings_.logicalWidth);
  const float sy = static_cast<float>(wh) / static_cast<float>(settings_.logicalHeight);
  const float s = std::min(sx, sy);
  const float ox = (static_cast<float>(ww) - s * static_cast<float>(settings_.logicalWidth)) * 0.5f;
  const float oy = (static_cast<float>(wh) - s * static_cast<float>(settings_.logicalHeight)) * 0.5f;
  return {ox + screen.x * s, oy + (static_cast<float>(settings_.logicalHeight) - screen.y) * s};
}

// Maps SDL's finger ids to small pointer ids, which are the slots of fingers_; -1 marks a free
// slot. Fingers 7001 and 7002 get 0 and 1, and once 7001 lifts, the next new finger gets 0. An
// unknown finger gives -1 unless add is set.
int DesktopHost::FingerIndex(long long fingerId, bool add) {
  for (size_t i = 0; i < fingers_.size(); ++i) {
    if (fingers_[i] == fingerId) return static_cast<int>(i);
  }
  if (!add) return -1;
  for (size_t i = 0; i < fingers_.size(); ++i) {
    if (fingers_[i] == -1) {
      fingers_[i] = fingerId;
      return static_cast<int>(i);
    }
  }
  fingers_.push_back(fingerId);
  return static_cast<int>(fingers_.size() - 1);
}

void DesktopHost::PumpEvents() {
  // Cleared before the queue is read, so a hand-over after this point
  // pushes a new wake-up.
  g_wakePending.store(false, std::memory_order_release);
  const Uint32 wakeEvent = g_wakeEvent.load(std::memory_order_acquire);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // The wake event did its work by ending the wait, so listeners do not see it.
    if (wakeEvent != 0 && event.type == wakeEvent) continue;
    // Handlers are tried in order and the first to take an event keeps it from the rest, so typing
    // into an open keyboard does not also trigger swipes or the back key. OnSdlEvent is raised
    // either way.
    if (!keyboard_.HandleEvent(event) && !(accelerometer_ && accelerometer_->HandleEvent(event))) HandleEvent(event);
    OnSdlEvent.Raise(event);
  }
  // Runs once per frame, after the queue is empty, so a key pressed in this frame already puts its
  // finger down.
  StepSyntheticSwipe();
}

void DesktopHost::HandleEvent(const SDL_Event& event) {
  PointerInput* input = PointerInput::Current();
  const float lw = static_cast<float>(settings_.logicalWidth);
  const float lh = static_cast<float>(settings_.logicalHeight);
  switch (event.type) {
    case SDL_QUIT:
      if (engine_) engine_->Quit();
      break;
    // The phone's activity was hidden or shown again.
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      if (engine_) engine_->SetPaused(event.type == SDL_APP_WILLENTERBACKGROUND);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE && engine_) engine_->Quit();
      // What the window showed may be gone (uncovered, resized, shown again).
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_RESTORED)
        redrawWindow_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Mouse events that SDL made from touches are skipped here and below, because the finger
      // events carry the same press.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !input) break;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        input->Down(kMousePointerId, FromLogical(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      } else {
        input->Up(kMousePointerId, FromLogical(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || !input) break;
      input->Move(kMousePointerId, FromLogical(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      break;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID || !input) break;
      int mx = 0;
      int my = 0;
      SDL_GetMouseState(&mx, &my);
      float fx = static_cast<float>(mx);
      float fy = static_cast<float>(my);
      // The mouse state is in window pixels; the wheel acts where the
      // pointer was last seen in phone pixels.
      if (const PointerEventData* d = input->pointerData(kMousePointerId)) {
        fx = d->position.x;
        // Turned back to y-down because FromLogical flips it again below; the two flips cancel out
        // and the wheel acts exactly at the pointer's last position.
        fy = lh - d->position.y;
      }
      // A flipped wheel reports its amounts negated, so -3 is turned back into 3.
      const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      input->Scroll(FromLogical(fx, fy), {event.wheel.preciseX * sign, event.wheel.preciseY * sign});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!input) break;
      // Finger positions are fractions of the phone's area.
      const Vector2 p = FromLogical(event.tfinger.x * lw, event.tfinger.y * lh);
      // Only a finger going down may claim a slot; a move or lift from a finger that was never
      // seen going down is dropped.
      const int id = FingerIndex(static_cast<long long>(event.tfinger.fingerId), event.type == SDL_FINGERDOWN);
      if (id < 0) break;
      if (event.type == SDL_FINGERDOWN) {
        input->Down(id, p);
      } else if (event.type == SDL_FINGERMOTION) {
        input->Move(id, p);
      } else {
        input->Up(id, p);
        // Freed after Up has been delivered, so the id is not reused while the touch is still
        // open.
        fingers_[static_cast<size_t>(id)] = -1;
      }
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
        // Holding the key is one press, not one for each repeat.
        if (!event.key.repeat) BackKey::Press();
        break;
      }
      // One swipe at a time: another arrow is ignored until the current finger has lifted.
      if (!settings_.arrowsAsSwipes || event.key.repeat || swipe_.active) break;
      Vector2 dir;
      switch (key) {
        case SDLK_LEFT: dir = {-1, 0}; break;
        case SDLK_RIGHT: dir = {1, 0}; break;
        case SDLK_UP: dir = {0, 1}; break;
        case SDLK_DOWN: dir = {0, -1}; break;
        // Leaves before swipe_ is overwritten, since other keys start nothing.
        default: return;
      }
      const Vector2 centre{lw * 0.5f, lh * 0.5f};
      swipe_ = SyntheticSwipe{};
      swipe_.active = true;
      swipe_.held = true;
      swipe_.key = key;
      swipe_.from = centre;
      // Vertical swipes are also measured against the width, so all four directions travel equally
      // far: 300 pixels for a width of 1000 and a fraction of 0.3.
      swipe_.to = centre + dir * (lw * settings_.arrowSwipeFraction);
      const double fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : 60;
      // One step per frame: 0.15 s at 60 frames a second makes 9 steps. At least 2 keep some
      // movement between start and end.
      swipe_.steps = std::max(2, static_cast<int>(std::lround(settings_.arrowSwipeSeconds * fps)));
      break;
    }
    case SDL_KEYUP:
      // Only marks the key as released; the remaining moves still run, so a quick tap on the key
      // makes a full swipe.
      if (swipe_.active && event.key.keysym.sym == swipe_.key) swipe_.held = false;
      break;
    default:
      break;
  }
}

// Sends at most one sample per frame. With 9 steps that is a Down at the centre, 9 Moves of which
// the last lands exactly on the target, and an Up once the key is released. The samples go
// straight to the gesture library, not through PointerInput.
void DesktopHost::StepSyntheticSwipe() {
  if (!swipe_.active) return;
  GestureLibrary* gestures = GestureLibrary::Current();
  if (!gestures) {
    // Nobody can receive the swipe, so it ends here instead of keeping IdleSeconds at 0.
    swipe_.active = false;
    return;
  }
  PointerSample s;
  s.pointerId = kSyntheticSwipePointerId;
  if (swipe_.step == 0) {
    s.phase = PointerPhase::Down;
    s.position = swipe_.from;
  } else if (swipe_.step <= swipe_.steps) {
    s.phase = PointerPhase::Move;
    s.position = Vector2::Lerp(swipe_.from, swipe_.to, static_cast<float>(swipe_.step) / static_cast<float>(swipe_.steps));
  } else if (swipe_.held) {
    return;  // the finger stays down while the key is held
  } else {
    s.phase = PointerPhase::Up;
    s.position = swipe_.to;
    swipe_.active = false;
  }
  // Not reached while the finger is held, so step rests at steps + 1, which is how IdleSeconds
  // recognises a swipe that is waiting for its key.
  ++swipe_.step;
  gestures->ProcessSample(s, nullptr);
}

bool DesktopHost::pulsing() const { return Time::realtimeSinceStartup() < pulseUntil_; }

// Zero asks for the next frame without a pause; infinity means the window itself needs nothing
// until an event arrives.
double DesktopHost::IdleSeconds() {
  // A key held at the end of its swipe keeps the finger down with nothing
  // to move until the key comes up, which is an event of its own.
  const bool swiping = swipe_.active && !(swipe_.held && swipe_.step > swipe_.steps);
  // The renderer is tested first so that NeedsDraw is not asked with a null one. pulseShown_
  // counts because a finished pulse still has to be wiped off the screen.
  if (!renderer_ || redrawWindow_ || pulseShown_ || pulsing() || swiping || ui_.NeedsDraw(renderer_)) return 0;
  return std::numeric_limits<double>::infinity();
}

void DesktopHost::DrawOverlays() {
  const int lw = settings_.logicalWidth;
  const int lh = settings_.logicalHeight;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const SafeAreaInsets& n = settings_.safeAreaInsets;
  if (n.top > 0) {
    // The notch: a black bar across the middle of the top inset.
    const int w = lw * 2 / 5;
    // Centred: a width of 1000 gives a bar of 400 starting at 300.
    SDL_Rect notch{(lw - w) / 2, 0, w, n.top};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_, &notch);
  }
  if (n.bottom > 0) {
    const int w = lw / 3;
    // Never thinner than 6: a bottom inset of 34 would give 5. The bar sits at the middle of the
    // inset.
    const int h = std::max(6, n.bottom / 6);
    SDL_Rect bar{(lw - w) / 2, lh - n.bottom / 2 - h / 2, w, h};
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 160);
    SDL_RenderFillRect(renderer_, &bar);
  }
  const double now = Time::realtimeSinceStartup();
  if (now < pulseUntil_ && pulseLength_ > 0) {
    // The part of the pulse still to come, from 1 down to 0, sets the opacity: 220 at the start
    // and 110 halfway.
    const double left = (pulseUntil_ - now) / pulseLength_;
    const Color c = Palette::accent;
    SDL_SetRenderDrawColor(renderer_, c.r8(), c.g8(), c.b8(), static_cast<Uint8>(std::clamp(left, 0.0, 1.0) * 220));
    // The left and right strips stop short of the top and bottom ones; overlapping corners would
    // be blended twice and look stronger.
    const SDL_Rect sides[4] = {{0, 0, lw, kPulseBorder},
                               {0, lh - kPulseBorder, lw, kPulseBorder},
                               {0, kPulseBorder, kPulseBorder, lh - 2 * kPulseBorder},
                               {lw - kPulseBorder, kPulseBorder, kPulseBorder, lh - 2 * kPulseBorder}};
    SDL_RenderFillRects(renderer_, sides, 4);
  }
}

// Leaves the finished picture in the back buffer without presenting it, because Capture has to
// read it first.
void DesktopHost::DrawFrame() {
  const Color c = settings_.clearColor;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, c.r8(), c.g8(), c.b8(), 255);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderClear(renderer_);
  ui_.Draw(renderer_);
  // A clip left over from the interface would cut off the overlays.
  SDL_RenderSetClipRect(renderer_, nullptr);
  DrawOverlays();
}

void DesktopHost::Render() {
  if (!renderer_) return;
  // A frame is drawn and presented only when it would differ from the one
  // on screen; the vibration pulse fades every frame while it lasts, and
  // one more frame takes it away.
  const bool pulse = pulsing();
  if (!redrawWindow_ && !pulse && !pulseShown_ && !ui_.NeedsDraw(renderer_)) {
    ++skippedFrames_;
    return;
  }
  redrawWindow_ = false;
  // Remembers that the pulse may be on screen, so the first Render after its end still draws,
  // without the border, and sets this to false.
  pulseShown_ = pulse;
  DrawFrame();
  SDL_RenderPresent(renderer_);
  ++drawnFrames_;
}

RgbaImage DesktopHost::Capture() {
  RgbaImage image;
  if (!renderer_) return image;
  // Drawn anew even if nothing changed, because the back buffer's content cannot be relied on
  // after a present.
  DrawFrame();
  // Read the whole window (letterbox included) at its real size, then
  // restore the phone's logical size.
  int w = 0;
  int h = 0;
  // A logical size of 0 by 0 switches SDL's scaling off, so the read covers real output pixels.
  SDL_RenderSetLogicalSize(renderer_, 0, 0);
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (w > 0 && h > 0) {
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // On a little-endian machine this format lies in memory as red, green, blue, alpha. A failed
    // read gives an empty image, which SaveScreenshot reports as false.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, image.pixels.data(), w * 4) != 0) {
      log::Error(std::string("[DesktopHost] Capture - ") + SDL_GetError());
      image = RgbaImage{};
    }
    // The window has no transparency; some drivers leave alpha at 0.
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  }
  // Restored after a failed read too; otherwise later frames and mouse positions would be in
  // window pixels.
  SDL_RenderSetLogicalSize(renderer_, settings_.logicalWidth, settings_.logicalHeight);
  SDL_RenderPresent(renderer_);
  return image;
}

// False when there was nothing to capture or the file could not be written; only the write error
// is logged here.
bool DesktopHost::SaveScreenshot(const std::string& path) {
  RgbaImage image = Capture();
  if (image.empty()) return false;
  std::string error;
  if (!WritePng(path, image, error)) {
    log::Error("[DesktopHost] SaveScreenshot - " + error);
    return false;
  }
  return true;
}

}  // namespace kx::ui
