// The wizard page's outline follows its scroll bar, which other components
// show and hide: the page needs a frame only while the outline lags behind.
#include "connection/wizard/help_wizard.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/image.h"

namespace kx {
namespace {

// The value IdleSeconds returns when the page has nothing to update; 0 means a frame is due now.
constexpr double kNever = std::numeric_limits<double>::infinity();

TEST(HelpWizardTest, AFrameIsDueOnlyWhileTheOutlineLagsBehindTheScrollBar) {
  Engine engine;
  HeadlessDriver driver(engine);
  ui::Canvas* canvas = ui::CreateCanvas("Screen");
  Element* page = ui::CreateUiElement(canvas->element(), "Page");
  Element* scroll = ui::CreateUiElement(page, "Scroll");
  // The outline sits on the bar's parent, so hiding the bar doesn't hide it as well: the wizard
  // has to switch it.
  ui::Image* outline = scroll->AddComponent<ui::Image>();
  Element* bar = ui::CreateUiElement(scroll, "Scrollbar");
  HelpWizard* wizard = page->AddComponent<HelpWizard>();
  driver.Step();
  driver.Step();
  ASSERT_TRUE(outline->enabled());
  EXPECT_EQ(wizard->IdleSeconds(), kNever) << "the bar is up and so is the outline";

  // The bar starts out shown, so each value is a real change and the outline lags behind every
  // time.
  for (bool shown : {false, true, false}) {
    SCOPED_TRACE(shown);
    bar->SetActive(shown);
    // Nobody notifies the wizard of the change; asking for its idle time is enough to reveal that
    // bar and outline differ.
    EXPECT_EQ(wizard->IdleSeconds(), 0);
    driver.Step();
    EXPECT_EQ(outline->enabled(), shown);
    EXPECT_EQ(wizard->IdleSeconds(), kNever);
  }

  Element::Destroy(bar);
  // After this frame the wizard must manage without the bar it has been following.
  driver.Step();
  EXPECT_EQ(wizard->IdleSeconds(), kNever) << "a page without a scroll bar has nothing to follow";
}

}  // namespace
}  // namespace kx
