// links: kx_localization
// Cost of the texts the screens ask for most: a table lookup with a value
// filled in and the markers removed, and shortening a long title to a
// button's width (one measurement per character tried).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "localization/localization_manager.h"
#include "localization/string_processor.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/text/text_measurer.h"

namespace {

std::string BenchTable() {
  std::string row = "[";
  for (int i = 0; i < kx::kLanguageCount; ++i)
    row += std::string(i ? "," : "") + "\"[C:FFCC00] Enter the code [var:CODE] shown on [var:CONSOLE] [/C] now\"";
  row += "]";
  std::string table = "{";
  for (int id = 1000; id < 1335; ++id) table += "\"" + std::to_string(id) + "\":" + row + ",";
  return table + "}";
}

void BM_LookupWithSubstitution(benchmark::State& state) {
  kx::log::SetStderrEnabled(false);
  kx::Engine engine;
  kx::LocalizationSources sources;
  sources.database = std::make_shared<kx::StringDatabase>(BenchTable());
  sources.systemLanguage = kx::platform::SystemLanguage::French;
  auto* manager = engine.CreateElement("Localization")->AddComponent<kx::LocalizationManager>(sources);
  const kx::CustomValues values = {{"CODE", "123456"}, {"CONSOLE", "your console"}};
  for (auto _ : state) benchmark::DoNotOptimize(manager->GetLocalizedString(1200, values));
}
BENCHMARK(BM_LookupWithSubstitution);

void BM_ApplyEllipsis60(benchmark::State& state) {
  const std::string title = "Kinexa Party Megamix: The Ultimate Summer Collection 2024 XX";  // 60 characters
  const kx::text::TextStyle style{28.0f, true, false};
  kx::text::MeasureTextWidth(title, style);  // fonts opened and glyphs cached outside the loop
  for (auto _ : state) benchmark::DoNotOptimize(kx::StringProcessor::applyEllipsis(title, style, 300.0f));
}
BENCHMARK(BM_ApplyEllipsis60);

void BM_MeasureTitle(benchmark::State& state) {
  const std::string title = "Kinexa Party Megamix: The Ultimate Summer Collection 2024 XX";
  const kx::text::TextStyle style{28.0f, false, false};
  for (auto _ : state) benchmark::DoNotOptimize(kx::text::MeasureTextWidth(title, style));
}
BENCHMARK(BM_MeasureTitle);

}  // namespace

BENCHMARK_MAIN();
