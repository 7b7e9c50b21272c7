// The built-in string table as the app sees it: the embedded text, read by
// the app's own JSON parser, checked for shape and markers, and checked
// against every string id the code names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "localization/string_table_data.h"
#include "testing/build_paths.h"

namespace kx::localization {
namespace {

// The three constants describe one column order: kEnglish must stay the index of "English" in
// kLanguageNames. The names serve as labels in failure messages.
constexpr size_t kLanguageCount = 16;
constexpr size_t kEnglish = 6;
const char* const kLanguageNames[kLanguageCount] = {
    "Japanese", "Korean",  "Dutch",     "French",     "German",  "Spanish",
    "English",  "Danish",  "Finnish",   "Norwegian",  "Swedish", "Portuguese",
    "Italian",  "ChineseSimplified", "Russian", "ChineseTraditional"};

// Binary mode keeps line ends as they are, which the byte for byte comparison needs. A file that
// cannot be opened gives an empty string, so a caller that depends on the content has to check for
// that.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Decimal digits only, no sign, no leading zero, within the int32 locId.
bool IsDecimalId(const std::string& key) {
  // INT_MAX has ten digits. Longer keys are refused here, so strtoll below cannot overflow, and
  // 2147483648 still parses and then fails the comparison.
  if (key.empty() || key.size() > 10) return false;
  if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  if (key.size() > 1 && key[0] == '0') return false;
  return std::strtoll(key.c_str(), nullptr, 10) <= INT_MAX;
}

// Lowers the text but not the prefix, so the prefix has to be passed in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // tolower is undefined for negative values other than EOF, and bytes of UTF-8 text are
    // negative where char is signed; hence the cast.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The bracketed spans of `text` that open with `open` (and end at `close`).
std::vector<std::string> Spans(std::string_view text, char open, char close) {
  std::vector<std::string> spans;
  // The search goes on one character after the opening, not after the close, so spans can overlap:
  // "[a[b]" gives both "[a[b]" and "[b]".
  for (size_t begin = text.find(open); begin != std::string_view::npos; begin = text.find(open, begin + 1)) {
    const size_t end = text.find(close, begin);
    // With no close after this opening there is none after a later one either.
    if (end == std::string_view::npos) break;
    spans.emplace_back(text.substr(begin, end - begin + 1));
  }
  return spans;
}

// The markers a text must carry in every language: placeholders (the "var"
// is case-free, as the substitution treats it) and icons, sorted.
std::vector<std::string> Markers(std::string_view text) {
  std::vector<std::string> found;
  for (std::string span : Spans(text, '[', ']')) {
    // A view into the loop's own copy of the span, valid until the end of this pass.
    const std::string_view inside = std::string_view(span).substr(1);
    if (StartsWithNoCase(inside, "var:")) {
      // Skips the five bytes of the prefix in whatever case they were written, so "[VAR:CODE]" is
      // recorded as "[var:CODE]". The key keeps its case, since the substitution matches it
      // exactly.
      found.push_back("[var:" + span.substr(5));
    } else if (inside.substr(0, 5) == "icon:") {
      found.push_back(span);
    }
  }
  // Sorting lets a translation place its markers in another order, while a marker that is lost,
  // added or repeated still shows up as a difference.
  std::sort(found.begin(), found.end());
  return found;
}

// Rich-text tags and colour spans, which the layout depends on.
std::vector<std::string> Tags(std::string_view text) {
  std::vector<std::string> found = Spans(text, '<', '>');
  for (std::string span : Spans(text, '[', ']')) {
    // The whole span is recorded, colour value included, so a translation with another colour
    // counts as different.
    if (span.compare(0, 3, "[C:") == 0) found.push_back(span);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "inline constexpr int Name = 123;" -> (Name, 123).
std::optional<std::pair<std::string, int>> ParseConstant(std::string_view line) {
  constexpr std::string_view kLead = "inline constexpr int ";
  const size_t lead = line.find_first_not_of(" \t");
  if (lead == std::string_view::npos || line.substr(lead, kLead.size()) != kLead) return std::nullopt;
  line.remove_prefix(lead + kLead.size());
  const size_t equals = line.find('=');
  const size_t semicolon = line.find(';');
  // A semicolon before the equals sign would make the length of the number wrap around below.
  if (equals == std::string_view::npos || semicolon == std::string_view::npos || semicolon < equals) {
    return std::nullopt;
  }
  std::string name(line.substr(0, equals));
  // For a blank name find_last_not_of returns npos, and npos + 1 is 0, so everything is erased and
  // the empty check below refuses the line.
  name.erase(name.find_last_not_of(' ') + 1);
  std::string number(line.substr(equals + 1, semicolon - equals - 1));
  number.erase(0, number.find_first_not_of(' '));
  number.erase(number.find_last_not_of(' ') + 1);
  // IsDecimalId keeps the number within int, so atoi below cannot overflow. Expressions,
  // hexadecimal and negative values are refused and the line is treated as no constant.
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsWordChar) || !IsDecimalId(number)) {
    return std::nullopt;
  }
  return std::make_pair(name, std::atoi(number.c_str()));
}

// Every `function(<digits>` in the line: the ids passed as bare numbers.
std::vector<int> LiteralIdsPassedTo(std::string_view line, std::string_view function) {
  std::vector<int> ids;
  for (size_t at = line.find(function); at != std::string_view::npos; at = line.find(function, at + 1)) {
    // A match in the tail of a longer name is another function: "MySetLocId(5)" does not count for
    // "SetLocId".
    if (at > 0 && IsWordChar(line[at - 1])) continue;
    size_t i = at + function.size();
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '(') continue;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    // Passes over an argument with no digits, one of more than nine digits, which might not fit an
    // int, and digits that run on into a word. "SetLocId(42, x)" gives 42, while "0x10" stops at
    // the x and gives nothing.
    if (i == digits || i - digits > 9 || (i < line.size() && IsWordChar(line[i]))) continue;
    ids.push_back(std::atoi(std::string(line.substr(digits, i - digits)).c_str()));
  }
  return ids;
}

// Parses the embedded table once for the whole suite; the tests then share it and read it through
// a const reference.
class StringTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The message of a parse error is kept, so that the SetUp of each test can fail with it.
    try {
      table_ = LightJSON::JSON::Parse(StringTableText());
    } catch (const LightJSON::JSONParseError& e) {
      parse_error_ = e.what();
    }
  }

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, which is why Table() can
    // dereference the pointer without a check.
    ASSERT_EQ(parse_error_, "");
    ASSERT_NE(table_, nullptr) << "the embedded table does not parse";
    ASSERT_TRUE(table_->IsObject());
  }

  static const LightJSON::JSON& Table() { return *table_; }

  // Keys are looked up as text, so a key written "007" would not be found for id 7; IsDecimalId
  // refuses leading zeros for that reason.
  static bool Has(int id) { return Table().HasField(std::to_string(id)); }

 private:
  static inline LightJSON::JSONPtr table_;
  static inline std::string parse_error_;
};

TEST(StringTableDataTest, EmbeddedTextIsTheAssetByteForByte) {
  const std::string asset = ReadFile(std::filesystem::path(kx::testing::BinaryDir()) / "assets/strings/strings.json");
  ASSERT_FALSE(asset.empty());
  EXPECT_EQ(StringTableText().size(), asset.size());
  // Compared as a plain bool, because EXPECT_EQ would print both whole tables on a failure.
  EXPECT_TRUE(StringTableText() == asset) << "the embedded copy differs from the asset";
}

TEST(StringTableDataTest, UsesOnlyEscapesTheParserUnderstands) {
  const std::string_view text = StringTableText();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    ASSERT_LT(i + 1, text.size());
    const char next = text[i + 1];
    EXPECT_NE(std::string_view("\"\\/nt").find(next), std::string_view::npos)
        << "escape \\" << next << " at byte " << i << ": write the character itself";
    // Steps over the escaped character, so that the second half of an escaped backslash is not
    // taken for the start of a new escape.
    ++i;
  }
}

TEST_F(StringTableTest, EveryEntryIsADecimalIdWithSixteenTexts) {
  ASSERT_FALSE(Table().Children().empty());
  // Starts below zero so that id 0 is accepted as the first key.
  long previous = -1;
  for (const auto& [key, value] : Table().Children()) {
    SCOPED_TRACE("id " + key);
    ASSERT_TRUE(IsDecimalId(key));
    const long id = std::strtol(key.c_str(), nullptr, 10);
    EXPECT_GT(id, previous) << "ids are kept in ascending order";
    previous = id;
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->IsArray());
    // Fatal, because the loop below indexes sixteen cells.
    ASSERT_EQ(value->Elements().size(), kLanguageCount);
    for (size_t language = 0; language < kLanguageCount; ++language) {
      const LightJSON::JSONPtr& cell = value->Elements()[language];
      ASSERT_NE(cell, nullptr) << kLanguageNames[language];
      ASSERT_TRUE(cell->IsString()) << kLanguageNames[language];
      EXPECT_FALSE(cell->StringValue().empty()) << kLanguageNames[language];
    }
  }
}

TEST_F(StringTableTest, EveryLanguageCarriesTheEnglishMarkersAndTags) {
  for (const auto& [key, value] : Table().Children()) {
    // Rows and cells of the wrong shape are passed over here; the shape test above reports them.
    if (!value || !value->IsArray() || value->Elements().size() != kLanguageCount) continue;
    const auto& cells = value->Elements();
    if (!cells[kEnglish] || !cells[kEnglish]->IsString()) continue;
    const std::string& english = cells[kEnglish]->StringValue();
    for (size_t language = 0; language < kLanguageCount; ++language) {
      if (!cells[language] || !cells[language]->IsString()) continue;
      const std::string& text = cells[language]->StringValue();
      EXPECT_EQ(Markers(text), Markers(english)) << "id " << key << " " << kLanguageNames[language] << ": " << text;
      EXPECT_EQ(Tags(text), Tags(english)) << "id " << key << " " << kLanguageNames[language] << ": " << text;
    }
  }
}

TEST_F(StringTableTest, EveryNamedIdHasAnEntry) {
  const std::string header =
      ReadFile(std::filesystem::path(kx::testing::SourceDir()) / "src/localization/string_ids.h");
  std::map<int, std::string> names_by_id;
  std::istringstream lines(header);
  for (std::string line; std::getline(lines, line);) {
    const auto constant = ParseConstant(line);
    if (!constant) continue;
    const auto& [name, id] = *constant;
    // emplace leaves the first entry in place when the id is taken, so the iterator leads to the
    // earlier name and the message can show both.
    const auto [it, fresh] = names_by_id.emplace(id, name);
    EXPECT_TRUE(fresh) << name << " and " << it->second << " both name id " << id;
    EXPECT_TRUE(Has(id)) << "StringId::" << name << " = " << id << " has no entry in the table";
  }
  // If no line had the expected form, the loop would check nothing and the test would pass; this
  // makes it fail instead.
  EXPECT_FALSE(names_by_id.empty()) << "no constants found in string_ids.h";
}

TEST_F(StringTableTest, EveryLiteralIdInTheCodeHasAnEntry) {
  // Calls that take a string id first. Code is meant to pass a StringId
  // constant; a bare number that slips in must at least exist.
  static const std::string_view kFunctions[] = {
      "GetLocalizedString", "GetEnglishLocalizedString", "FetchStringFromDatabase", "SetLocId", "SetLocID",
      "SetToggleText",      "BuildGenericLongButton",    "BuildOtherContent"};
  const std::filesystem::path src = std::filesystem::path(kx::testing::SourceDir()) / "src";
  ASSERT_TRUE(std::filesystem::is_directory(src));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp")) continue;
    std::istringstream lines(ReadFile(entry.path()));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      // Names are matched with their case, so SetLocId and SetLocID need an entry each. The search
      // works on single lines: name, parenthesis and digits have to stand together on one.
      for (std::string_view function : kFunctions) {
        for (int id : LiteralIdsPassedTo(line, function)) {
          if (id == 0) continue;  // the empty text, by definition
          EXPECT_TRUE(Has(id)) << entry.path().string() << ":" << number << ": " << function << "(" << id
                               << ") names no entry of the table";
        }
      }
    }
  }
}

}  // namespace
}  // namespace kx::localization
