#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/engine/frame_wake.h"
#include "platform/engine/headless_driver.h"
#include "platform/haptics/vibration.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/desktop/desktop_host.h"
#include "platform/ui/gestures/gesture_library.h"
#include "platform/ui/gestures/swipe_gesture_recognizer.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/render/image_codec.h"
#include "platform/ui/input/back_key.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "platform/ui/templates/theme.h"
#include "testing/build_paths.h"
#include "testing/xvfb.h"


// D-Bus, which SDL's X11 video loads, keeps a buffer that it frees only in
// dbus_shutdown, which SDL does not call: not ours to fix, and not a leak
// that grows.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace kx::ui {
namespace {

namespace fs = std::filesystem;
using kx::testing::Xvfb;

TEST(DesktopArguments, ReadTheirOptionsAndLeaveTheRest) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{"--window-scale", "0.5", "--gallery", "out"}, true, {"--gallery", "out"}},
      {{"--safe-area", "80,60,0,0"}, true, {}},
      {{"--dpi", "400", "--controller-accelerometer"}, true, {}},
      {{"--window-scale", "0"}, false, {}},
      {{"--window-scale", "big"}, false, {}},
      {{"--window-scale"}, false, {}},
      {{"--safe-area", "80,60"}, false, {}},
      {{"--safe-area", "80,60,0,0,5"}, false, {}},
      {{"--safe-area", "-1,0,0,0"}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    DesktopHostSettings settings;
    std::vector<std::string> args = c.args;
    std::string error;
    EXPECT_EQ(ParseDesktopArguments(args, settings, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(args, c.rest);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  DesktopHostSettings s;
  std::vector<std::string> args{"--window-scale", "0.5", "--safe-area", "80,60,1,2", "--dpi", "400"};
  std::string error;
  ASSERT_TRUE(ParseDesktopArguments(args, s, error));
  EXPECT_FLOAT_EQ(s.windowScale, 0.5f);
  EXPECT_EQ(s.safeAreaInsets.top, 80);
  EXPECT_EQ(s.safeAreaInsets.bottom, 60);
  EXPECT_EQ(s.safeAreaInsets.left, 1);
  EXPECT_EQ(s.safeAreaInsets.right, 2);
  EXPECT_FLOAT_EQ(s.dpi, 400);
}

// SDL unloads D-Bus and the GL driver when its video stops, and those
// libraries leave a few blocks behind; once unloaded, the leak checker can
// neither see the blocks' owners nor name them. Keeping them loaded for the
// life of the test process leaves their memory reachable, as it would be in
// the app, which never stops its video before it exits.
void KeepSystemLibrariesLoaded() {
  for (const char* name : {"libdbus-1.so.3", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
    dlopen(name, RTLD_LAZY | RTLD_NODELETE);  // absent ones do not matter
  }
}

// The window tests: each on a private X server of its own.
class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed (" << Xvfb::kPath << "): no window to test";
    KeepSystemLibrariesLoaded();
    std::string why;
    ASSERT_TRUE(xvfb_.Start(why)) << why;
  }

 private:
  Xvfb xvfb_;
};

SDL_Event MouseButton(SDL_Window* window, Uint32 type, Vector2 at) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = SDL_GetWindowID(window);
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(at.x);
  e.button.y = static_cast<int>(at.y);
  return e;
}

void Push(SDL_Event event) { SDL_PushEvent(&event); }

SDL_Event KeyEvent(SDL_Window* window, Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  return e;
}

TEST_F(DesktopWindowTest, WindowUnderXvfbClicksAButtonAndTakesAScreenshot) {
  {
    Engine engine;
    HeadlessDriver driver(engine);
    DesktopHostSettings settings;
    settings.windowScale = 0.4f;
    settings.safeAreaInsets = {90, 60, 0, 0};
    settings.clearColor = Palette::background;
    DesktopHost host(settings);
    ASSERT_TRUE(host.Open());
    host.Attach(engine);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 2340);
    EXPECT_EQ(Screen::safeArea().yMax(), 2340 - 90);
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(host.window(), &ww, &wh);
    EXPECT_EQ(ww, 432);
    EXPECT_EQ(wh, 936);

    Canvas* canvas = CreateCanvas("Canvas");
    Element* bg = CreateUiElement(canvas->element(), "Background");
    RectOf(bg)->Stretch();
    bg->AddComponent<Image>()->SetColor(Palette::backgroundTop);
    Element* buttonElement = CreateUiElement(canvas->element(), "PlayButton");
    RectOf(buttonElement)->SetSizeDelta({640, 220});
    auto* image = buttonElement->AddComponent<Image>();
    image->SetSprite(Theme::FindSprite("pill"));
    image->type = ImageType::Sliced;
    image->SetColor(Palette::accent);
    auto* button = buttonElement->AddComponent<Button>();
    button->transition = Transition::None;
    Element* label = CreateUiElement(buttonElement, "Label");
    RectOf(label)->Stretch();
    auto* text = label->AddComponent<Text>();
    text->SetText("PLAY");
    text->SetFontSize(FontSizes::title);
    text->alignment = TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    int clicks = 0;
    button->OnClick.Subscribe(button, [&] { ++clicks; });

    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    std::vector<SwipeGestureRecognizerDirection> swipes;
    Subscription swipeSub = swipe->OnStateUpdated.Subscribe([&](GestureRecognizer& g) {
      if (g.state() == GestureRecognizerState::Ended) swipes.push_back(swipe->endDirection());
    });
    ASSERT_NE(GestureLibrary::Current(), nullptr);
    GestureLibrary::Current()->AddGesture(swipe);
    int backs = 0;
    Subscription backSub = BackKey::OnPressed().Subscribe([&] { ++backs; });

    for (int i = 0; i < 3; ++i) driver.Step();

    // The button's centre in window pixels: the mouse goes there, and the
    // button goes down and up there.
    const Vector2 at = host.ScreenToWindow({540, 1170});
    EXPECT_NEAR(at.x, 216, 1);
    EXPECT_NEAR(at.y, 468, 1);
    SDL_WarpMouseInWindow(host.window(), static_cast<int>(at.x), static_cast<int>(at.y));
    Push(MouseButton(host.window(), SDL_MOUSEBUTTONDOWN, at));
    driver.Step();
    Push(MouseButton(host.window(), SDL_MOUSEBUTTONUP, at));
    driver.Step();
    EXPECT_EQ(clicks, 1);

    // A click beside the button does nothing.
    const Vector2 beside = host.ScreenToWindow({100, 300});
    Push(MouseButton(host.window(), SDL_MOUSEBUTTONDOWN, beside));
    Push(MouseButton(host.window(), SDL_MOUSEBUTTONUP, beside));
    driver.Step();
    EXPECT_EQ(clicks, 1);

    // Arrow key: a swipe for the gestures (held for a few frames).
    Push(KeyEvent(host.window(), SDL_KEYDOWN, SDLK_LEFT));
    for (int i = 0; i < 10; ++i) driver.Step();
    Push(KeyEvent(host.window(), SDL_KEYUP, SDLK_LEFT));
    for (int i = 0; i < 3; ++i) driver.Step();
    EXPECT_EQ(swipes, (std::vector<SwipeGestureRecognizerDirection>{SwipeGestureRecognizerDirection::Left}));
    EXPECT_EQ(clicks, 1);  // the synthetic finger never touched the button

    Push(KeyEvent(host.window(), SDL_KEYDOWN, SDLK_ESCAPE));
    driver.Step();
    EXPECT_EQ(backs, 1);

    platform::Vibration::Vibrate(400);
    EXPECT_TRUE(host.pulsing());
    driver.Step();

    const fs::path shots = fs::path(kx::testing::BinaryDir()) / "test-output";
    fs::create_directories(shots);
    const std::string file = (shots / "desktop_window.png").string();
    ASSERT_TRUE(host.SaveScreenshot(file));
    RgbaImage shot;
    std::string error;
    ASSERT_TRUE(ReadImageFile(file, shot, error)) << error;
    EXPECT_EQ(shot.width, ww);
    EXPECT_EQ(shot.height, wh);
    const auto centre = shot.at(ww / 2 - 60, wh / 2);  // on the pill, left of the label
    EXPECT_EQ(centre.r, Palette::accent.r8());
    EXPECT_EQ(centre.g, Palette::accent.g8());
    const auto notch = shot.at(ww / 2, 10);  // the simulated notch
    EXPECT_EQ(notch.r, 0);
    EXPECT_EQ(notch.g, 0);

    // Closing the window quits the engine.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    driver.Step();
    EXPECT_TRUE(engine.hasQuit());
    host.Detach();
  }
  unsetenv("DISPLAY");
}


// Wakes nothing until another thread hands it something; then it needs the
// frame that handles it, and notes when that frame came. The times live in
// the test: quitting destroys the component.
struct HandOverTimes {
  std::atomic<bool> handed{false};
  std::chrono::steady_clock::time_point handedAt;
  std::chrono::steady_clock::time_point seenAt;
};

class HandOver : public Component {
 public:
  HandOverTimes* times = nullptr;
  double IdleSeconds() const override {
    return times->handed.load() ? 0.0 : std::numeric_limits<double>::infinity();
  }

 protected:
  void Update() override {
    if (!times->handed.load() || times->seenAt != std::chrono::steady_clock::time_point{}) return;
    times->seenAt = std::chrono::steady_clock::now();
    engine().Quit();
  }
};

TEST_F(DesktopWindowTest, AnIdleWindowSleepsUntilAnotherThreadWakesIt) {
  Engine engine;
  DesktopHostSettings settings;
  settings.windowScale = 0.25f;
  DesktopHost host(settings);
  ASSERT_TRUE(host.Open());
  Canvas* canvas = CreateCanvas("Canvas");
  RectOf(CreateUiElement(canvas->element(), "Background"))->Stretch();
  canvas->element()->AddComponent<Image>();
  HandOverTimes times;
  engine.CreateElement("HandOver")->AddComponent<HandOver>()->times = &times;

  // Far past any frame time, and under the loop's one-second cap, so only
  // the wake-up can end the wait in time.
  constexpr auto kIdle = std::chrono::milliseconds(600);
  std::thread worker([&] {
    std::this_thread::sleep_for(kIdle);
    times.handedAt = std::chrono::steady_clock::now();
    times.handed.store(true);
    WakeFrameThread();
  });
  const bool ran = host.Run(engine);
  worker.join();
  ASSERT_TRUE(ran);
  const uint64_t frames = host.drawnFrames() + host.skippedFrames();
  const double latencyMs =
      std::chrono::duration<double, std::milli>(times.seenAt - times.handedAt).count();
  std::printf("idle for %lld ms: %llu frames; the hand-over was handled after %.2f ms\n",
              static_cast<long long>(kIdle.count()), static_cast<unsigned long long>(frames), latencyMs);
  // Every frame time for 0.6 s would be 36 frames; the window draws its
  // first frames and then sleeps.
  EXPECT_LT(frames, 20u);
  EXPECT_GT(latencyMs, 0);
  EXPECT_LT(latencyMs, 500) << "handled at a timer, not at the wake-up";
}

}  // namespace
}  // namespace kx::ui
