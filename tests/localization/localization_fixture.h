// Shared pieces of the localization tests: a locale plug-in that answers
// what the test says, a small string table written the way the shipped one
// is (trailing comma included), and an engine holding the manager.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "localization/localization_manager.h"
#include "platform/engine/engine.h"
#include "platform/locale/locale_info.h"

namespace kx::testing {

class FakeLocaleInfo : public platform::ILocaleInfo {
 public:
  FakeLocaleInfo(std::string language, std::string country)
      : language_(std::move(language)), country_(std::move(country)) {}
  std::string getLanguage() override { return language_; }
  std::string getCountry() override { return country_; }

 private:
  std::string language_;
  std::string country_;
};

// One row of the table: every column holds "<id>:<column>" unless `cells`
// says otherwise; std::nullopt there writes a JSON null.
inline std::string TableRow(int id, const std::map<int, std::optional<std::string>>& cells = {}) {
  std::string row = "  \"" + std::to_string(id) + "\": [";
  for (int column = 0; column < kLanguageCount; ++column) {
    if (column) row += ", ";
    auto it = cells.find(column);
    if (it == cells.end())
      row += "\"" + std::to_string(id) + ":" + std::to_string(column) + "\"";
    else if (it->second)
      row += "\"" + *it->second + "\"";
    else
      row += "null";
  }
  return row + "],\n";
}

inline std::string TestTableText() {
  return "{\n" +
         TableRow(23, {{3, std::nullopt}, {15, std::nullopt}}) +
         TableRow(7013, {{kEnglishLanguageIndex, "Connect [C:FFCC00]  your phone [/C]now"}}) +
         TableRow(8000, {{kEnglishLanguageIndex, "Code: [VAR:CODE] for [var:NAME]!"}}) +
         TableRow(8001, {{kEnglishLanguageIndex, "Hello [var:NAME] and welcome"}}) +
         TableRow(21000000) + "}\n";
}

// An engine with one element carrying a LocalizationManager made from
// `sources` (the test table unless the sources name another).
class LocalizationEngine {
 public:
  explicit LocalizationEngine(LocalizationSources sources = {}) {
    if (!sources.database) sources.database = std::make_shared<StringDatabase>(TestTableText());
    manager_ = engine_.CreateElement("Localization")->AddComponent<LocalizationManager>(std::move(sources));
  }

  Engine& engine() { return engine_; }
  LocalizationManager& manager() { return *manager_; }

 private:
  Engine engine_;
  LocalizationManager* manager_;
};

inline LocalizationSources Sources(std::optional<platform::SystemLanguage> language, std::string localeLanguage = "en",
                                   std::string country = "US") {
  LocalizationSources sources;
  sources.localeInfo = std::make_shared<FakeLocaleInfo>(std::move(localeLanguage), std::move(country));
  sources.systemLanguage = language;
  return sources;
}

}  // namespace kx::testing
