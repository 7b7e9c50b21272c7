// A phone-sized headless scene for the older games' screens: the app's
// template library with every component these screens use, a scripted
// finger, the commands the screens send and the sounds they play, and a
// generator of carousel descriptions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pool/object_pooler.h"
#include "console_screens/older_games/console_commands.h"
#include "console_screens/older_games/older_game_components.h"
#include "json/json.h"
#include "localization/localization_manager.h"
#include "resources/loading/manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/templates/assets_folder.h"
#include "platform/ui/templates/template_library.h"
#include "ui/components/interface_components.h"
#include "ui/register_ui_components.h"
#include "ui/scroller/scroller.h"
#include "ui/ui_screen.h"
#include "ui/ui_sounds.h"

namespace kx::test {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// The item fields of a generated carousel, chosen by position so that a
// few rows show every badge.
struct CarouselShape {
  int rows = 3;
  // The badge fields depend on the item's index alone, so every row repeats them. Eight items give
  // unlimited the values 0 and 1; it takes sixteen to run through 0 to 3.
  int items = 8;
  int actions = 2;
  bool hasVisibleActions = true;
};

// Nothing here is random: the same shape gives the same tree, so a test can work out a title or
// tag from its indexes. A count of zero leaves the matching array empty.
inline JSONPtr CarouselDescription(const CarouselShape& shape) {
  JSONPtr carousel = JSON::Object();
  carousel->SetField("isEnabled", true);
  carousel->SetField("hasVisibleActions", shape.hasVisibleActions);
  JSONPtr texts = JSON::Object();
  texts->SetField("free", "Free");
  texts->SetField("new", "New");
  carousel->SetField("localizedTexts", texts);
  JSONPtr rows = JSON::Array();
  for (int r = 0; r < shape.rows; ++r) {
    JSONPtr row = JSON::Object();
    row->SetField("title", "Row " + std::to_string(r));
    JSONPtr items = JSON::Array();
    for (int i = 0; i < shape.items; ++i) {
      JSONPtr item = JSON::Object();
      item->SetField("title", "Song " + std::to_string(r) + "." + std::to_string(i));
      // Cover numbers run from 01 to 12 and start over, with a zero in front below ten: item 8
      // gets cover_09, item 9 cover_10, item 12 cover_01.
      item->SetField("image", "local://older_games/covers/cover_" + std::string(i % 12 < 9 ? "0" : "") +
                                  std::to_string(i % 12 + 1));
      item->SetField("isEnabled", true);
      // The moduli differ so that the fields mix. Item 6 has isLocked 2, unlimited 1 and stars 4,
      // is new and is not a favorite.
      item->SetField("isLocked", i % 4);
      item->SetField("unlimited", (i / 4) % 4);
      item->SetField("stars", 3 + i % 5);
      item->SetField("new", i % 3 == 0);
      item->SetField("favorite", i % 2 == 1);
      JSONPtr actions = JSON::Array();
      // Each later action carries a tag made of its position: row 2, item 5, action 1 gives 2051.
      // Tags stay distinct up to 100 items a row and 10 actions an item.
      for (int a = 0; a < shape.actions; ++a) {
        JSONPtr action = JSON::Object();
        action->SetField("__class", "KX_CarouselAction");
        action->SetField("title", a == 0 ? "Play" : "Action " + std::to_string(a));
        // The first action is left for the phone to fill.
        action->SetField("command", a == 0 ? std::string() :
                                             R"({"root":{"__class":"KX_Custom_PhoneCommandData","tag":)" +
                                                 std::to_string(r * 1000 + i * 10 + a) + "}}");
        actions->Elements().push_back(action);
      }
      item->SetField("actions", actions);
      items->Elements().push_back(item);
    }
    row->SetField("items", items);
    rows->Elements().push_back(row);
  }
  carousel->SetField("rows", rows);
  return carousel;
}

// Wraps one value as the only member beside the class: "recapSetup" with x gives
// {"__class":"KX_PhoneUiData","recapSetup":x}.
inline JSONPtr SetupWith(const char* member, JSONPtr value) {
  JSONPtr setup = JSON::Object();
  setup->SetField("__class", "KX_PhoneUiData");
  setup->SetField(member, std::move(value));
  return setup;
}

// "root"."__class" of a sent command.
inline std::string RootClass(const JSONPtr& command) {
  // A null command or one without a root object yields an empty string, so a malformed command
  // fails a comparison instead of crashing the test.
  JSONPtr root = command && command->IsObject() ? command->GetField("root") : nullptr;
  return root && root->IsObject() ? root->GetFieldAsString("__class") : std::string();
}
// Returns -1 when there is no root object. A fraction is cut off by the cast.
inline int RootInt(const JSONPtr& command, const char* key) {
  JSONPtr root = command && command->IsObject() ? command->GetField("root") : nullptr;
  return root && root->IsObject() ? static_cast<int>(root->GetFieldAsNumber(key)) : -1;
}

// The members are built in the order they are declared, before the constructor body runs, so the
// engine exists before the driver, the canvas and the elements made on it. The body then connects
// the two recording lists to the app's shared command sink and sound event.
class OlderGamesFixture : public ::testing::Test {
 protected:
  OlderGamesFixture() {
    // The template library is shared by the whole process; the components are registered before
    // any test builds a screen from it.
    RegisterOlderGameTemplateComponents(ui::TemplateLibrary::Default().registry());
    OlderGameCommands::SetSink([this](const JSONPtr& c) { sent.push_back(c); });
    sounds_ = UiSounds::OnPlayed().Subscribe([this](int32_t id) { played.push_back(id); });
  }
  ~OlderGamesFixture() override {
    // The sink is static and its callback holds this fixture's address, so it has to be emptied
    // before the fixture is gone.
    OlderGameCommands::SetSink({});
  }

  // Puts a built screen on the phone and lets it start and lay out.
  UiScreen* Show(UiScreen* screen, int frames = 3) {
    // Records a failure but does not end the test; the caller gets null back and decides.
    EXPECT_NE(screen, nullptr);
    if (!screen) return nullptr;
    // The parent comes first, because stretching is meant to fill the canvas the screen now sits
    // on.
    screen->element()->SetParent(canvas->element());
    ui::RectOf(screen->element())->Stretch();
    for (int i = 0; i < frames; ++i) driver.Step();
    return screen;
  }
  void Settle(double seconds = 0.5) { driver.StepSeconds(seconds); }

  // Screen pixels of the centre of an element.
  static ui::Vector2 CentreOf(Element* element) {
    const ui::Rect r = ui::RectOf(element)->worldRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // The position is read at the moment of the call, so an element still moving has to settle
  // first. The touch goes through the input, not straight to the element.
  void TapOn(Element* element) {
    const ui::Vector2 c = CentreOf(element);
    input.finger.Tap(c.x, c.y);
  }

  std::vector<std::string> SentClasses() const {
    std::vector<std::string> out;
    for (const JSONPtr& c : sent) out.push_back(RootClass(c));
    return out;
  }

  Engine engine;
  HeadlessDriver driver{engine};
  ui::HeadlessScreen screen{1080, 2340};
  ui::HeadlessInput input{driver};
  ui::Canvas* canvas = ui::CreateCanvas("Canvas");
  LocalizationManager* localization = engine.CreateElement("Localization")->AddComponent<LocalizationManager>();
  // Covers and portraits come from the app's own pictures.
  ResourceLoading::Manager* resources = engine.CreateElement("Resources")->AddComponent<ResourceLoading::Manager>();
  // Both lists are in order of arrival. Show leaves them alone, so a test that shows several
  // screens clears them itself.
  std::vector<JSONPtr> sent;
  std::vector<int32_t> played;

 private:
  // Declared last and so destroyed first, before the played list that its callback writes to.
  Subscription sounds_;
};

}  // namespace kx::test
