/*
 * Stacks three app popups over the landing on a 1080 x 2340 headless screen, checks the popup
 * frame's controls and saves the rendered picture as a PNG. Each popup gets time to settle before
 * the next one is shown. The picture is not compared with a reference: the only check on pixels
 * compares the brightness of two points in a capture taken after the save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "platform/ui/render/headless_screen.h"
#include "testing/build_paths.h"
#include "ui_manager_fixture.h"

namespace kx::testing {
namespace {

class UiScreenshotTest : public UiManagerTest {
 protected:
  UiPopup* Popup(const std::string& name, const std::string& title, const std::string& body) {
    UiPopup* popup = StackedPopup(name);
    popup->element()->FindDeep("Title")->GetComponent<ui::Text>()->SetText(title);
    popup->element()->FindDeep("Body")->GetComponent<ui::Text>()->SetText(body);
    return popup;
  }
};

TEST_F(UiScreenshotTest, PopupStackOverTheLanding) {
  ui::HeadlessScreen screen(1080, 2340);
  Make();
  manager->DisplayAppPopupScreen(Popup("Wifi", "Same Wi-Fi", "Connect your phone to the network of the console."));
  Seconds(0.5);
  // The 0 means no timeout. With true the popup goes on top of the one already shown, which is why
  // the stack holds three at the end.
  manager->DisplayAppPopupScreen(Popup("Console", "Choose a console", "Two consoles were found."), 0, true);
  Seconds(0.5);
  manager->DisplayAppPopupScreen(
      Popup("Code", "Pairing code", "Enter the six-digit code shown by the game, or look for the console again."), 0,
      true);
  Seconds(1);

  PopupManager* popups = AppPopups();
  ASSERT_EQ(popups->stackSize(), 3u);
  GenericPopup* frame = Frame();
  EXPECT_TRUE(frame->previousPopupButton->element()->ActiveInHierarchy());
  EXPECT_TRUE(frame->closeButton->element()->ActiveInHierarchy());
  EXPECT_TRUE(popups->backgroundImage->element()->ActiveInHierarchy());

  const std::filesystem::path dir = std::filesystem::path(kx::testing::BinaryDir()) / "ui_screenshots";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "ui_popup_stack.png";
  ASSERT_TRUE(screen.SaveScreenshot(file.string()));
  std::cout << "screenshot: " << file.string() << std::endl;

  // The dimmed landing shows around the frame; the frame is lighter than it.
  ui::RgbaImage shot = screen.Capture();
  // Pixels are stored row by row from the top, four bytes each, so the byte offset is (y * width +
  // x) * 4. Alpha is left out of the weighted sum.
  auto luma = [&](int x, int yFromTop) {
    const uint8_t* p = &shot.pixels[(static_cast<size_t>(yFromTop) * shot.width + x) * 4];
    return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
  };
  // x = 20 lies in the narrow strip left of the frame, x = 540 on the middle column of the
  // 1080-pixel screen.
  EXPECT_LT(luma(20, 1170), luma(540, 1400));
}

}  // namespace
}  // namespace kx::testing
