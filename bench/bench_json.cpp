// links: kx_json Boost::json
// Parse and write speed of the JSON document against three common libraries,
// on the three shapes of text the controller handles most: a large interface
// message (a carousel), a motion batch and the built-in string table. After
// the runs (nine of each by default) a table gives our median time divided
// by each other library's.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <string_view>
#include <vector>

#if KX_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include "carousel_message.h"
#include "json/json.h"

namespace {

using LightJSON::JSON;
using LightJSON::JSONList;
using LightJSON::JSONPtr;

// ---- Generators -------------------------------------------------------------

using kx::bench::CarouselMessage;
using kx::bench::Word;

// A batch of 10 accelerometer samples, each [x, y, z] as floats widened to
// doubles (so most numbers are written with 15 digits).
std::string MotionBatch() {
  std::mt19937 rng(7);
  std::normal_distribution<float> axis(0.0f, 1.2f);
  JSONPtr samples = JSON::Array();
  for (int i = 0; i < 10; ++i) {
    JSONList sample;
    for (int a = 0; a < 3; ++a) sample.push_back(JSON::Number(static_cast<double>(axis(rng))));
    samples->Elements().push_back(JSON::Array(std::move(sample)));
  }
  JSONPtr root = JSON::Object();
  root->SetField("__class", "KX_PhoneScoringData");
  root->SetField("timeStamp", 10);
  root->SetField("accelData", samples);
  JSONPtr message = JSON::Object();
  message->SetField("root", root);
  return JSON::Stringify(message);
}

// The built-in string table: decimal ids to 16 texts, one per language, with
// the comma after the last entry that the shipped table has.
std::string StringTable(int entries) {
  static const char* kSamples[] = {
      "\xE3\x83\x97\xE3\x83\xAC\xE3\x82\xA4",  // Japanese
      "\xEA\xB2\x8C\xEC\x9E\x84 \xEC\x8B\x9C\xEC\x9E\x91",  // Korean
      "Speel [var:SONG] nu",
      "Jouer \xC3\xA0 [var:SONG] maintenant",
      "Jetzt [C:#FF00FF]spielen[C:]",
      "Jugar ahora",
      "Play [var:SONG] now",
      "Spil nu",
      "Pelaa nyt",
      "Spill n\xC3\xA5",
      "Spela nu",
      "Jogar agora",
      "Gioca ora",
      "\xE7\x8E\xB0\xE5\x9C\xA8\xE7\x8E\xA9",  // Chinese Simplified
      "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\xD1\x82\xD1\x8C",  // Russian
      "\xE7\x8F\xBE\xE5\x9C\xA8\xE7\x8E\xA9",  // Chinese Traditional
  };
  std::mt19937 rng(3);
  std::string text = "{\n";
  int id = 23;
  for (int e = 0; e < entries; ++e) {
    id += 1 + static_cast<int>(rng() % 7000);
    std::string line = "\"" + std::to_string(id) + "\":[";
    for (int l = 0; l < 16; ++l) {
      if (l) line += ',';
      line += '"';
      line += kSamples[l];
      if (rng() % 3 == 0) line += " \\n" + Word(rng, 3, 12);
      line += '"';
    }
    text += line + "],\n";
  }
  return text + "}\n";
}

std::string WithoutTrailingComma(std::string text) {
  size_t brace = text.rfind('}');
  size_t comma = text.rfind(',', brace);
  text.erase(comma, 1);
  return text;
}

// ---- The libraries ------------------------------------------------------------

struct Case {
  std::string name;
  std::string text;    // for LightJSON
  std::string strict;  // for the others, which reject trailing commas
};

void ParseLight(benchmark::State& state, const Case* c) {
  for (auto _ : state) {
    JSONPtr value = JSON::Parse(c->text);
    benchmark::DoNotOptimize(value.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->text.size()));
}

void ParseNlohmann(benchmark::State& state, const Case* c) {
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(c->strict);
    benchmark::DoNotOptimize(&value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->strict.size()));
}

void ParseRapid(benchmark::State& state, const Case* c) {
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(c->strict.data(), c->strict.size());
    benchmark::DoNotOptimize(&document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->strict.size()));
}

void ParseBoost(benchmark::State& state, const Case* c) {
  for (auto _ : state) {
    boost::json::value value = boost::json::parse(c->strict);
    benchmark::DoNotOptimize(&value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->strict.size()));
}

#if KX_BENCH_SIMDJSON
// The parser is kept from run to run, as simdjson is meant to be used.
void ParseSimd(benchmark::State& state, const Case* c) {
  simdjson::dom::parser parser;
  simdjson::padded_string text(c->strict);
  for (auto _ : state) {
    simdjson::dom::element value;
    if (parser.parse(text).get(value) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson rejects the text");
      break;
    }
    benchmark::DoNotOptimize(&value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->strict.size()));
}
#endif

void WriteLight(benchmark::State& state, const Case* c) {
  JSONPtr value = JSON::Parse(c->text);
  for (auto _ : state) {
    std::string text = JSON::Stringify(value);
    benchmark::DoNotOptimize(text.data());
  }
}

void WriteNlohmann(benchmark::State& state, const Case* c) {
  nlohmann::json value = nlohmann::json::parse(c->strict);
  for (auto _ : state) {
    std::string text = value.dump();
    benchmark::DoNotOptimize(text.data());
  }
}

void WriteRapid(benchmark::State& state, const Case* c) {
  rapidjson::Document document;
  document.Parse(c->strict.data(), c->strict.size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    std::string text(buffer.GetString(), buffer.GetSize());
    benchmark::DoNotOptimize(text.data());
  }
}

void WriteBoost(benchmark::State& state, const Case* c) {
  boost::json::value value = boost::json::parse(c->strict);
  for (auto _ : state) {
    std::string text = boost::json::serialize(value);
    benchmark::DoNotOptimize(text.data());
  }
}

// Every library must read every text before its times mean anything.
bool AllParse(const Case& c) {
  bool ok = JSON::Parse(c.text) != nullptr;
  ok = ok && !nlohmann::json::parse(c.strict, nullptr, false).is_discarded();
  rapidjson::Document document;
  ok = ok && !document.Parse(c.strict.data(), c.strict.size()).HasParseError();
  boost::json::error_code error;
  boost::json::parse(c.strict, error);
  return ok && !error;
}

// Keeps the time of each benchmark for the ratio table: the median when the
// runs are repeated (--benchmark_repetitions), else the single run's. CPU
// time, so that other work on a shared machine does not tilt the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration)
        single_[run.run_name.str()] = run.GetAdjustedCPUTime();
      else if (run.aggregate_name == "median")
        median_[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
  }

  std::optional<double> Time(const std::string& name) const {
    if (auto it = median_.find(name); it != median_.end()) return it->second;
    if (auto it = single_.find(name); it != single_.end()) return it->second;
    return std::nullopt;
  }

 private:
  std::map<std::string, double> single_;
  std::map<std::string, double> median_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<Case> cases;
  std::string carousel = CarouselMessage(16, 30);
  cases.push_back({"Carousel", carousel, carousel});
  std::string motion = MotionBatch();
  cases.push_back({"MotionBatch", motion, motion});
  std::string table = StringTable(3000);
  cases.push_back({"StringTable", table, WithoutTrailingComma(table)});

  for (const Case& c : cases) {
    std::printf("%-12s %8zu bytes\n", c.name.c_str(), c.text.size());
    if (!AllParse(c)) {
      std::fprintf(stderr, "%s: a library rejects the text\n", c.name.c_str());
      return 1;
    }
  }

  using Runner = void (*)(benchmark::State&, const Case*);
  std::vector<std::pair<const char*, Runner>> parsers = {
      {"LightJSON", ParseLight}, {"nlohmann", ParseNlohmann}, {"RapidJSON", ParseRapid}, {"Boost.JSON", ParseBoost}};
#if KX_BENCH_SIMDJSON
  parsers.push_back({"simdjson", ParseSimd});
#endif
  const std::pair<const char*, Runner> kWriters[] = {
      {"LightJSON", WriteLight}, {"nlohmann", WriteNlohmann}, {"RapidJSON", WriteRapid}, {"Boost.JSON", WriteBoost}};
  for (const Case& c : cases) {
    for (auto [library, run] : parsers)
      benchmark::RegisterBenchmark(("Parse/" + c.name + "/" + library).c_str(), run, &c)->Unit(benchmark::kMicrosecond);
    for (auto [library, run] : kWriters)
      benchmark::RegisterBenchmark(("Write/" + c.name + "/" + library).c_str(), run, &c)->Unit(benchmark::kMicrosecond);
  }

  // The ratios compare medians of several runs, interleaved across the
  // libraries, unless the command line chooses otherwise: a burst of other
  // work on a shared machine then slows every library alike instead of
  // tilting one ratio.
  std::vector<char*> arguments(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    repetitionsGiven = repetitionsGiven || std::string_view(argv[i]).starts_with("--benchmark_repetitions");
  char defaultRepetitions[] = "--benchmark_repetitions=9";
  char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
  char interleaved[] = "--benchmark_enable_random_interleaving=true";
  if (!repetitionsGiven) {
    arguments.push_back(defaultRepetitions);
    arguments.push_back(aggregatesOnly);
    arguments.push_back(interleaved);
  }
  argc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nLightJSON time / other library's time (below 1 means LightJSON is faster)\n");
  const char* const kOthers[] = {"nlohmann", "RapidJSON", "Boost.JSON", "simdjson"};
  std::printf("%-20s", "");
  for (const char* other : kOthers) std::printf(" %10s", other);
  std::printf("\n");
  for (const char* operation : {"Parse", "Write"}) {
    for (const Case& c : cases) {
      std::string prefix = std::string(operation) + "/" + c.name + "/";
      std::optional<double> ours = reporter.Time(prefix + "LightJSON");
      if (!ours) continue;
      std::printf("%-20s", (std::string(operation) + " " + c.name).c_str());
      for (const char* other : kOthers) {
        std::optional<double> theirs = reporter.Time(prefix + other);
        if (theirs)
          std::printf(" %10.2f", *ours / *theirs);
        else
          std::printf(" %10s", "-");
      }
      std::printf("\n");
    }
  }
  return 0;
}
