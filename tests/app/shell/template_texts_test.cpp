// The app's screens take every text from the string table, so that --lang
// (the display language) changes every screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/start_scene.h"
#include "json/json.h"
#include "localization/localization_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/text.h"
#include "testing/build_paths.h"

namespace kx::shell {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// The interface engine's own sample templates, which its tests draw and
// which cannot hold the app's components.
const std::set<std::string> kEngineSamples = {"popup_frame", "sample_button", "sample_chip", "sample_panel"};

// Texts that stay the same in every language: the licence list (library
// names and licence titles are legal names) and the debug builds' developer
// tools, whose labels the code also writes in English.
bool KeptInEveryLanguage(const std::string& layout) {
  return layout == "settings_licenses" || layout.rfind("settings_debug_", 0) == 0;
}

bool HasLetters(const std::string& text) {
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

// "file: element" for every literal text with letters in a layout: in a
// Text component, or in an override of one.
void LiteralTexts(const JSONPtr& node, const std::string& where, std::vector<std::string>& found) {
  if (!node || !node->IsObject()) return;
  const std::string name = where + "/" + node->GetFieldAsString("name", node->GetFieldAsString("template"));
  if (JSONPtr components = node->GetField("components"); components && components->IsArray()) {
    for (const JSONPtr& c : components->Elements()) {
      if (c && c->IsObject() && c->GetFieldAsString("type") == "Text" && HasLetters(c->GetFieldAsString("text"))) {
        found.push_back(name + ": \"" + c->GetFieldAsString("text") + "\"");
      }
    }
  }
  if (JSONPtr overrides = node->GetField("overrides"); overrides && overrides->IsObject()) {
    for (const auto& [path, byType] : overrides->Children()) {
      if (!byType || !byType->IsObject()) continue;
      if (JSONPtr text = byType->GetField("Text"); text && text->IsObject() && HasLetters(text->GetFieldAsString("text"))) {
        found.push_back(name + "/" + path + ": \"" + text->GetFieldAsString("text") + "\"");
      }
    }
  }
  if (JSONPtr children = node->GetField("children"); children && children->IsArray()) {
    for (const JSONPtr& child : children->Elements()) LiteralTexts(child, name, found);
  }
}

TEST(TemplateTexts, AppTemplatesHoldNoLiteralText) {
  const std::filesystem::path layouts = std::filesystem::path(kx::testing::SourceDir()) / "assets" / "layouts";
  std::vector<std::string> found;
  size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(layouts)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".json" || kEngineSamples.count(stem) || KeptInEveryLanguage(stem)) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    JSONPtr json = JSON::TryParse(text.str());
    ASSERT_TRUE(json) << entry.path();
    LiteralTexts(json, entry.path().filename().string(), found);
    ++checked;
  }
  EXPECT_GT(checked, 0u);
  std::string list;
  for (const std::string& f : found) list += "\n  " + f;
  EXPECT_TRUE(found.empty()) << "texts that --lang cannot change (give them a LocalizedText):" << list;
}

TEST(TemplateTexts, LandingAndTutorialShowTheDisplayLanguage) {
  Engine engine;
  HeadlessDriver driver(engine);
  RegisterAppComponents();
  LocalizationSources sources;
  sources.systemLanguage = platform::SystemLanguage::Japanese;
  engine.CreateElement("Localization")->AddComponent<LocalizationManager>(sources);
  ui::Canvas* canvas = ui::CreateCanvas("Canvas");
  ui::TemplateLibrary& library = ui::TemplateLibrary::Default();
  Element* landing = library.Instantiate("screen_landing", canvas->element());
  Element* tutorial = library.Instantiate("screen_controller_tutorial", canvas->element());
  ASSERT_NE(landing, nullptr) << library.lastError();
  ASSERT_NE(tutorial, nullptr) << library.lastError();
  driver.Step();
  auto text = [](Element* root, const char* path) {
    Element* e = root->FindPath(path);
    return e && e->GetComponent<ui::Text>() ? e->GetComponent<ui::Text>()->text() : std::string("<none>");
  };
  EXPECT_EQ(text(landing, "Tagline"), "スマホがコントローラーに");
  EXPECT_EQ(text(landing, "PlayCont/PlayBtn/Label"), "プレイ") << "a button made from the engine's template";
  EXPECT_EQ(text(landing, "Logo"), "KINEXA");
  EXPECT_EQ(text(tutorial, "Title"), "スマホを持ってください");
  EXPECT_EQ(text(tutorial, "IDidItBtn/Label"), "できた！");
}

}  // namespace
}  // namespace kx::shell
