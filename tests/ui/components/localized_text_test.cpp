/*
 * Checks that a localized text component looks an id up in a small in-memory string table, writes
 * the result into a text view and hides the view's element when the result is empty. The fixture
 * builds the table, a localization component that reads it, and one element carrying both the view
 * and the component under test. The tests then change the id, the language index or the active
 * state and read the view back.
 */
#include "ui/components/localized_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "localization/localization_manager.h"
#include "localization/string_database.h"
#include "platform/ui/ui_fixture.h"

namespace kx {
namespace {

// Ids 100 (English "Play", French "Jouer") and 101 (an empty text).
std::string Row(const std::string& english, const std::string& french) {
  std::string row = "[";
  for (int column = 0; column < 16; ++column) {
    if (column) row += ",";
    // The column number is the value the tests write to systemLanguageIndex: 6 reads English, 3
    // French. The other columns hold x, so a lookup in a wrong column shows up in the view.
    row += "\"" + (column == 6 ? english : column == 3 ? french : std::string("x")) + "\"";
  }
  return row + "]";
}

class LocalizedTextTest : public ui::testing::UiTest {
 protected:
  LocalizedTextTest() {
    LocalizationSources sources;
    sources.database = std::make_shared<StringDatabase>("{\"100\": " + Row("Play", "Jouer été") +
                                                        ", \"101\": " + Row("", "") + "}");
    sources.systemLanguage = platform::SystemLanguage::English;
    localization = engine.CreateElement("Localization")->AddComponent<LocalizationManager>(std::move(sources));
    label = Box(root(), "Label", {0, 0}, {300, 60})->element();
    view = label->AddComponent<ui::Text>();
    text = label->AddComponent<LocalizedText>();
  }

  LocalizationManager* localization = nullptr;
  Element* label = nullptr;
  ui::Text* view = nullptr;
  LocalizedText* text = nullptr;
};

TEST_F(LocalizedTextTest, ShowsTheStringInTheDisplayLanguage) {
  EXPECT_FALSE(text->isTextLocalized());
  text->SetLocId(100);
  EXPECT_TRUE(text->isTextLocalized());
  EXPECT_EQ(view->text(), "Play");
  EXPECT_FALSE(text->IsTextEmpty());
}

TEST_F(LocalizedTextTest, FollowsALanguageChange) {
  text->SetLocId(100);
  localization->systemLanguageIndex = 3;  // French
  LocalizedText::RefreshAll(engine);
  EXPECT_EQ(view->text(), "Jouer été");

  // No RefreshAll this time: switching the element off and on must pick up both the return to
  // column 6 and debug mode, which puts the id in brackets before the text.
  localization->systemLanguageIndex = 6;
  localization->IsDebugMode = true;
  label->SetActive(false);
  label->SetActive(true);
  EXPECT_EQ(view->text(), "[100] Play") << "showing the view again fetches again";
}

TEST_F(LocalizedTextTest, EmptyTextHidesTheViewAndTextShowsItAgain) {
  text->SetLocId(101);
  EXPECT_FALSE(label->activeSelf());
  EXPECT_TRUE(text->IsTextEmpty());
  text->SetLocId(100);
  EXPECT_TRUE(label->activeSelf());
  EXPECT_EQ(view->text(), "Play");
  text->SetText("");
  EXPECT_FALSE(label->activeSelf());
  text->SetText("Console 7");
  EXPECT_TRUE(label->activeSelf());
  EXPECT_EQ(view->text(), "Console 7");
}

TEST_F(LocalizedTextTest, UpperCase) {
  text->upperCase = true;
  localization->systemLanguageIndex = 3;
  text->SetLocId(100);
  // The accented é must become É too, so a conversion that handles only ASCII letters fails here.
  EXPECT_EQ(view->shownText().text, "JOUER ÉTÉ");
}

TEST_F(LocalizedTextTest, NotLocalizedTextIsLeftAlone) {
  view->SetText("typed by the game");
  label->SetActive(false);
  label->SetActive(true);
  EXPECT_EQ(view->text(), "typed by the game");
}

TEST_F(LocalizedTextTest, DrivesAnotherView) {
  Element* other = Box(root(), "Other", {0, 0}, {300, 60})->element();
  auto* otherView = other->AddComponent<ui::Text>();
  text->textView = otherView;
  text->SetLocId(100);
  EXPECT_EQ(otherView->text(), "Play");
  EXPECT_TRUE(view->text().empty());
  // An empty text hides the element of the driven view, so label stays active.
  text->SetLocId(101);
  EXPECT_FALSE(other->activeSelf());
  EXPECT_TRUE(label->activeSelf());
}

}  // namespace
}  // namespace kx
