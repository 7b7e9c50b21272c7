// DesktopHost: the app in a desktop window shaped like a phone.
//
// The window shows the phone's 1080 x 2340 pixels (SDL_RenderSetLogicalSize)
// scaled to fit the desktop: `windowScale`, or 90% of the display's usable
// height. The interface is laid out and hit-tested at phone resolution; SDL
// maps the window's mouse and touch coordinates onto it.
//
// Input: the left mouse button is one finger (pointer id -1), real touch
// screens give fingers 0, 1, ...; the wheel scrolls; Escape (and the
// keyboard's back key) is the platform back key; the arrow keys swipe (a
// synthetic finger fed to the gesture library only, held while the key is
// held so long swipes work too); closing the window quits the engine. While
// the touch keyboard is open, the keyboard types into it instead.
// Vibrations flash the window's border. A simulated notch (safe-area
// insets) is drawn as a black bar at the top and a home bar at the bottom.
//
// Density: Screen::dpi() is the phone's pixels per inch of the monitor
// (display dots per inch from SDL, 160 when unknown, divided by the window
// scale), so the gesture thresholds in centimetres are centimetres on the
// monitor.
//
//   DesktopHost host(settings);
//   if (!host.Run(engine)) return 1;   // until the window closes
//
// Run() opens the window, attaches to the engine (event pumping in
// OnFrameBegin, drawing in OnRender) and runs frames with the
// RealTimeDriver. Tests call Open() and Attach() and step frames themselves.
//
// Threading: the frame thread (which must be the process's main thread for
// SDL's video on some systems).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/event.h"
#include "platform/haptics/vibration.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/render/image_codec.h"
#include "platform/ui/keyboard/desktop_keyboard.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/render/ui_renderer.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace kx::platform {
class SdlControllerAccelerometer;
}

namespace kx::ui {

struct DesktopHostSettings {
  int logicalWidth = 1080;
  int logicalHeight = 2340;
  // Window pixels per phone pixel; 0: fit `displayFraction` of the display's
  // usable height.
  float windowScale = 0;
  float displayFraction = 0.9f;
  // Simulated notch, in phone pixels.
  SafeAreaInsets safeAreaInsets;
  // Phone pixels per inch; 0: from the display (see above).
  float dpi = 0;
  std::string title = "Kinexa Controller";
  // Arrow keys as swipes: the synthetic finger's travel (a fraction of the
  // screen width) and the time it takes.
  bool arrowsAsSwipes = true;
  float arrowSwipeFraction = 0.25f;
  double arrowSwipeSeconds = 0.1;
  // Use a game controller's motion sensor as the accelerometer when one is
  // attached (installed with SetAccelerometer on Attach).
  bool controllerAccelerometer = false;
  Color clearColor = Color::Bytes(0, 0, 0);
  // The longest the frame loop sleeps while nothing is due (input and other
  // threads' hand-overs wake it sooner); 0: a frame every frame time. The
  // headless real-time loop takes it too.
  double idleWakeSeconds = 1.0;
};

// Reads the desktop options out of a command line, leaving the rest:
//   --window-scale F        window pixels per phone pixel
//   --safe-area T,B,L,R     simulated notch insets in phone pixels
//   --dpi F                 phone pixels per inch
//   --controller-accelerometer
// False with `error` set for a bad value.
bool ParseDesktopArguments(std::vector<std::string>& args, DesktopHostSettings& settings, std::string& error);

class DesktopHost {
 public:
  explicit DesktopHost(DesktopHostSettings settings = {});
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // Window and renderer; the Screen metrics. False (logged) without a
  // display.
  bool Open();
  bool isOpen() const { return window_ != nullptr; }
  // Subscribes to the engine's frame events and installs the host's
  // keyboard and vibration (and an event system when there is none).
  void Attach(Engine& engine);
  void Detach();
  // Open (when needed), Attach, frames until the engine quits, Detach.
  bool Run(Engine& engine);

  // What OnFrameBegin and OnRender do.
  void PumpEvents();
  void Render();
  // Renders a frame and reads the window's pixels (window size).
  RgbaImage Capture();
  bool SaveScreenshot(const std::string& path);

  const DesktopHostSettings& settings() const { return settings_; }
  float windowScale() const { return scale_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  // Frames drawn and presented, and frames left as they were because
  // nothing on screen changed.
  uint64_t drawnFrames() const { return drawnFrames_; }
  uint64_t skippedFrames() const { return skippedFrames_; }
  DesktopKeyboard& keyboard() { return keyboard_; }
  platform::PulseVibration& vibration() { return vibration_; }
  // Phone pixels (y-up) to window pixels (y-down) and back.
  Vector2 ScreenToWindow(Vector2 screen) const;
  // Border flash in progress.
  bool pulsing() const;
  // Real seconds until the host itself needs a frame (a window to redraw,
  // a fading pulse, an arrow-key swipe, a changed interface: 0).
  double IdleSeconds();

  // Every SDL event, after the host has handled it.
  Event<const SDL_Event&> OnSdlEvent;

 private:
  void HandleEvent(const SDL_Event& event);
  void StepSyntheticSwipe();
  void DrawOverlays();
  // Clears the window and draws the interface and the overlays, not yet presented.
  void DrawFrame();
  Vector2 FromLogical(float x, float y) const;
  int FingerIndex(long long fingerId, bool add);

  DesktopHostSettings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool redrawWindow_ = true;
  bool pulseShown_ = false;
  uint64_t drawnFrames_ = 0;
  uint64_t skippedFrames_ = 0;
  bool videoStarted_ = false;
  float scale_ = 1;
  UiRenderer ui_;
  DesktopKeyboard keyboard_;
  platform::PulseVibration vibration_;
  std::shared_ptr<platform::SdlControllerAccelerometer> accelerometer_;
  Engine* engine_ = nullptr;
  SubscriptionBag subscriptions_;
  ITouchKeyboard* previousKeyboard_ = nullptr;
  platform::IVibration* previousVibration_ = nullptr;
  double pulseUntil_ = -1;
  double pulseLength_ = 0;
  std::vector<long long> fingers_;  // SDL finger id per pointer index

  struct SyntheticSwipe {
    bool active = false;
    bool held = false;
    int key = 0;
    int step = 0;
    int steps = 0;
    Vector2 from;
    Vector2 to;
  } swipe_;
};

}  // namespace kx::ui
