// The gallery samples of the older games' screens (assets/gallery/older_*):
// each message's setup is built by the older games' builder directly, in
// every language of the string table, with the game's preselection, and no
// text of the screen may run out of its box. The English pictures are
// written to <build>/gallery/older_games/ for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console_screens/older_games/carousel/console_carousel_controller.h"
#include "console_screens/older_games/older_game_screen_builder.h"
#include "localization/languages.h"
#include "network/protocol/json_parse_helper.h"
#include "older_games_fixture.h"
#include "platform/ui/widgets/text.h"
#include "testing/build_paths.h"
#include "ui/screen_builders.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Renders each gallery sample once per language and reports every text that does not fit. Samples
// lists the files, ReadJson parses one, Build turns its message into a settled screen, and
// Overflows measures the texts on it. The language is set before each build and the screen is
// destroyed after it, so every round starts afresh.
constexpr int kLanguages = 16;

std::vector<fs::path> Samples() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(fs::path(kx::testing::SourceDir()) / "assets" / "gallery")) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the very start, so this is a prefix test:
    // "older_x.json" passes, "my_older_x.json" does not.
    if (name.rfind("older_", 0) == 0 && entry.path().extension() == ".json") out.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting makes runs and their failure traces
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

JSONPtr ReadJson(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return JSON::Parse(text.str());
}

class GallerySamplesTest : public OlderGamesFixture {
 protected:
  // A carousel builder gets the whole setup, the lobby builder only its own part, and any other
  // sample starts from an empty screen. The recap setup is applied to all three before the screen
  // is shown.
  UiScreen* Build(const JSONPtr& sample) {
    JSONPtr message = sample->GetField("message");
    JSONPtr setup = message->GetField("setupData");
    UiScreen* s = nullptr;
    if (setup->HasField("mainCarousel")) {
      s = builder.BuildMainCarouselScreen(setup);
    } else if (setup->HasField("lobbySetup")) {
      s = builder.BuildLobbyScreen(setup->GetField("lobbySetup"));
    } else {
      s = TemplateScreenBuilder::Instantiate("screen_empty");
    }
    builder.AddRecapSetup(s, setup);
    Show(s);
    // A sample with an inputSetup must build a screen that has the carousel controller, as the
    // focus message goes straight to it.
    if (message->HasField("inputSetup")) {
      JSONPtr input = message->GetField("inputSetup");
      s->element()->GetComponent<ConsoleCarouselController>()->OnConsoleFocusMessage(
          JSONParseHelper::GetPreselectedRow(input), JSONParseHelper::GetPreselectedItem(input),
          JSONParseHelper::GetPreselectedAction(input));
    }
    // Lets movement end, so that boxes are measured and pictures taken in their final state.
    Settle(1.0);
    return s;
  }

  // "path: what" for every shown text wider or taller than its box.
  static std::vector<std::string> Overflows(Element* root) {
    std::vector<std::string> out;
    for (ui::Text* t : root->GetComponentsInChildren<ui::Text>()) {
      if (t->text().empty()) continue;
      const ui::Rect box = ui::RectOf(t->element())->rect();
      // Text that may overflow sideways is judged by its width, other text by the height of its
      // lines. One unit of tolerance applies to both: in a box 200 wide, 201 passes and 201.5 is
      // reported.
      if (t->horizontalOverflow() == ui::HorizontalWrapMode::Overflow) {
        if (t->preferredWidth() > box.width + 1) {
          out.push_back(t->element()->Path() + ": '" + t->text() + "' is " + std::to_string(t->preferredWidth()) +
                        " wide in " + std::to_string(box.width));
        }
      } else if (static_cast<float>(t->lines().size()) * t->lineHeight() > box.height + 1) {
        out.push_back(t->element()->Path() + ": '" + t->text() + "' needs " + std::to_string(t->lines().size()) +
                      " lines in " + std::to_string(box.height));
      }
    }
    return out;
  }

  OlderGameScreenBuilder builder;
};

TEST_F(GallerySamplesTest, EverySampleFitsInEveryLanguage) {
  const std::vector<fs::path> samples = Samples();
  // Without this floor, a gallery with no matching files would run no rounds and pass.
  ASSERT_GE(samples.size(), 12u) << "the carousel, the lobby and each recap";
  const fs::path pictures = fs::path(kx::testing::BinaryDir()) / "gallery" / "older_games";
  fs::create_directories(pictures);
  for (const fs::path& file : samples) {
    JSONPtr sample = ReadJson(file);
    for (int language = 0; language < kLanguages; ++language) {
      SCOPED_TRACE(file.filename().string() + " in language " + std::to_string(language));
      localization->systemLanguageIndex = language;
      UiScreen* s = Build(sample);
      ASSERT_NE(s, nullptr);
      // Comparing with an empty list, instead of testing for emptiness, prints the offending paths
      // and texts on failure.
      EXPECT_EQ(Overflows(s->element()), std::vector<std::string>{});
      if (language == kEnglishLanguageIndex) {
        EXPECT_TRUE(screen.SaveScreenshot((pictures / (file.stem().string() + ".png")).string()));
      }
      Element::Destroy(s->element());
      driver.Step();
    }
  }
}

}  // namespace
}  // namespace kx::test
