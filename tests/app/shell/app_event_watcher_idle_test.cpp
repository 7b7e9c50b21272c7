// The event watcher reads the layers and the keyboard after every update;
// between frames it asks for another one only while something it reads
// differs from what it last reported, including a screen destroyed at the
// end of the frame it was last seen in.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/shell/app_event_watcher.h"
#include "app/shell/session_event_printer.h"
#include "platform/ui/input/headless_input.h"
#include "ui/ui_manager_fixture.h"

namespace kx::shell {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

class AppEventWatcherIdleTest : public kx::testing::UiManagerTest {
 protected:
  void SetUp() override {
    Make();
    watcher = engine.CreateElement("Watcher")->AddComponent<AppEventWatcher>(printer);
    Seconds(1);
  }
  bool Printed(const std::string& event) const {
    for (const std::string& line : lines) {
      if (line.find("\"event\":\"" + event + "\"") != std::string::npos) return true;
    }
    return false;
  }

  ui::HeadlessInput input{driver};
  std::vector<std::string> lines;
  SessionEventPrinter printer{[this](const std::string& line) { lines.push_back(line); }};
  AppEventWatcher* watcher = nullptr;
};

TEST_F(AppEventWatcherIdleTest, AsksForAFrameOnlyUntilEachChangeIsReported) {
  EXPECT_TRUE(Printed("OnScreenShown"));
  EXPECT_EQ(watcher->IdleSeconds(), kNever);

  UiPopup* first = StackedPopup("First");
  UiPopup* second = StackedPopup("Second");
  manager->DisplayAppPopupScreen(first);
  ASSERT_TRUE(Until([&] { return Printed("OnPopupPushed"); }));
  Seconds(1);
  EXPECT_EQ(watcher->IdleSeconds(), kNever);

  struct Case {
    const char* name;
    std::function<void()> change;
    const char* event;
  };
  const Case cases[] = {
      {"a popup stacked on the shown one", [&] { manager->DisplayAppPopupScreen(second, 0, true); }, "OnPopupPushed"},
      {"the keyboard opens", [&] { input.keyboard.Open("", ui::KeyboardLayout::Default, false); }, "OnKeyboardOpened"},
      {"text is typed", [&] { input.keyboard.Type("abc"); }, nullptr},
      {"the keyboard closes", [&] { input.keyboard.PressDone(); }, "OnKeyboardClosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    c.change();
    EXPECT_EQ(watcher->IdleSeconds(), 0);
    driver.Step();
    if (c.event) {
      EXPECT_TRUE(Printed(c.event));
    }
    Seconds(1);
    EXPECT_EQ(watcher->IdleSeconds(), kNever);
  }

  // Destroyed after the watcher's step of that frame: the next one tells.
  lines.clear();
  Element::Destroy(second->element());
  driver.Step();
  EXPECT_FALSE(Printed("OnPopupPopped"));
  EXPECT_EQ(watcher->IdleSeconds(), 0);
  driver.Step();
  EXPECT_TRUE(Printed("OnPopupPopped"));
}

}  // namespace
}  // namespace kx::shell
