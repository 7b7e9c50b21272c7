#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "describe.h"
#include "json/json.h"
#include "json/json_text.h"
#include "platform/log/log.h"

namespace LightJSON {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }

class NumberFormatTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormatTest, WritesGeneralFormatAndReadsBack) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(JSON::Stringify(JSON::Number(c.value)), c.text);
  // Whatever the writer gives, the reader takes, and writing again is stable.
  JSONPtr back = JSON::Parse(c.text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(JSON::Stringify(back), c.text);
}

const NumberCase kNumberCases[] = {
    {0, "0"},
    {-0.0, "-0"},
    {40, "40"},
    {-7, "-7"},
    {2.5, "2.5"},
    {-0.125, "-0.125"},
    {0.1f, "0.100000001490116"},
    {1.0 / 3, "0.333333333333333"},
    {0.0001, "0.0001"},
    {0.000123, "0.000123"},
    {0.00001, "1E-05"},
    {123.456e-7, "1.23456E-05"},
    {123456789012345.0, "123456789012345"},
    {99999999999999.9, "99999999999999.9"},
    {999999999999999.9, "1E+15"},
    {1e15, "1E+15"},
    {1.5e20, "1.5E+20"},
    {12345678901234567890.0, "1.23456789012346E+19"},
    {1e100, "1E+100"},
    {-2.5e-100, "-2.5E-100"},
    {5e-324, "4.94065645841247E-324"},
    // Rounding the largest doubles to 15 digits would leave the double range.
    {std::numeric_limits<double>::max(), "1.79769313486231E+308"},
    {-std::numeric_limits<double>::max(), "-1.79769313486231E+308"},
    {1.797693134862315e308, "1.79769313486231E+308"},
    {1.79769313486231e308, "1.79769313486231E+308"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NumberFormatTest, ::testing::ValuesIn(kNumberCases));

// The writer rounds most numbers with its own integer arithmetic; it must
// agree digit for digit with the library's general formatting.
TEST(NumberFormatTest, AgreesWithLibraryFormattingEverywhere) {
  auto reference = [](double value) {
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
    std::string result(text, end);
    for (char& c : result)
      if (c == 'e') c = 'E';
    return result;
  };
  std::vector<double> values;
  std::mt19937_64 rng(1234);
  // Random bit patterns over the magnitudes the fast path covers and a bit beyond.
  std::uniform_real_distribution<double> power(-9, 16);
  std::uniform_real_distribution<double> unit(1, 10);
  for (int i = 0; i < 100000; ++i) values.push_back(unit(rng) * std::pow(10, std::floor(power(rng))));
  // Floats widened to doubles, as the motion samples are.
  std::normal_distribution<float> axis(0, 2);
  for (int i = 0; i < 50000; ++i) values.push_back(static_cast<double>(axis(rng)));
  // Exact ties at the 16th digit, rounded half to even.
  for (double tie : {123456789012345.5, 123456789012344.5, 12345678901234.25, 12345678901234.75, 0.5, 2.5})
    values.push_back(tie);
  // Around powers of ten, where the exponent and the layout change.
  for (int p = -9; p <= 16; ++p) {
    double at = std::pow(10, p);
    double below = at, above = at;
    for (int step = 0; step < 40; ++step) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, INFINITY);
      values.push_back(below);
      values.push_back(above);
    }
    values.push_back(at);
    values.push_back(at * 9.999999999999995);
  }
  size_t mismatches = 0;
  for (double value : values) {
    for (double signed_value : {value, -value}) {
      std::string written = JSON::Stringify(JSON::Number(signed_value));
      if (written != reference(signed_value) && ++mismatches <= 10)
        ADD_FAILURE() << std::setprecision(17) << signed_value << ": " << written << " vs " << reference(signed_value);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(WriteTest, NumbersWithoutJsonFormWriteNull) {
  JSONPtr list = JSON::Array({JSON::Number(std::nan("")), JSON::Number(INFINITY), JSON::Number(-INFINITY)});
  EXPECT_EQ(JSON::Stringify(list), "[null,null,null]");
}

TEST(WriteTest, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"a/b", R"("a\/b")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      // Other control characters and non-ASCII text go out unchanged.
      {std::string("\x01\x1f\x7f", 3) + "\xC3\xA9\xE6\x97\xA5", "\"\x01\x1f\x7f\xC3\xA9\xE6\x97\xA5\""},
      {std::string("nul\0byte", 8), std::string("\"nul\0byte\"", 10)},
      {"", R"("")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JSON::Stringify(JSON::String(c.text)), c.written);
    // The reader gives the text back.
    EXPECT_EQ(JSON::Parse(c.written)->StringValue(), c.text);
  }
}

// Lines for people and other programs (event lines, logs) carry no raw
// control byte; the stored and wire forms above keep theirs.
TEST(WriteTest, TextForReadersEscapesEveryControlCharacter) {
  JSONPtr value = JSON::Object();
  value->SetField("t", std::string("a\0b\x1b[31m\x01\x1f\n\x7f", 12) + std::string(20, 'z') + "\x0e");
  EXPECT_EQ(StringifyForText(*value),
            R"({"t":"a\u0000b\u001b[31m\u0001\u001f\n)" "\x7f" + std::string(20, 'z') + R"(\u000e"})");
}

TEST(WriteTest, APrefixStopsAtItsLimitOnACharacterBoundary) {
  JSONPtr value = JSON::Object();
  value->SetField("__class", "Big");
  value->SetField("pad", std::string(1 << 20, 'x'));
  value->SetField("after", JSON::Array({JSON::Number(1), JSON::Number(2)}));
  bool complete = true;
  std::string prefix = JSON::StringifyPrefix(*value, 1024, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(prefix.size(), 1024u);
  EXPECT_EQ(JSON::Stringify(*value).substr(0, 1024), prefix);

  // Never half of a multi-byte character.
  std::string text;
  for (int i = 0; i < 600; ++i) text += "\xC3\xA9";
  prefix = JSON::StringifyPrefix(*JSON::String(text), 101, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(prefix.size(), 101u);  // the quote and fifty characters
  EXPECT_EQ(static_cast<unsigned char>(prefix.back()), 0xA9);

  JSONPtr small = JSON::Array({JSON::String("a\tb"), JSON::Number(3)});
  EXPECT_EQ(JSON::StringifyPrefix(*small, 1024, &complete), JSON::Stringify(*small));
  EXPECT_TRUE(complete);
  EXPECT_EQ(JSON::StringifyPrefix(*small, 10, &complete), R"(["a\tb",3])");
  EXPECT_TRUE(complete) << "exactly at the limit is whole";
}

// Long text is scanned eight bytes at a time; every byte value at every
// offset must still come out as the one-by-one rule says.
TEST(WriteTest, EscapesAtEveryOffsetOfLongText) {
  auto reference = [](const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
      }
    }
    return out + "\"";
  };
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t offset = 0; offset < 20; ++offset) {
      std::string text(23, 'a');
      text[offset] = static_cast<char>(byte);
      text[22 - offset / 2] = static_cast<char>(0xC3);  // a UTF-8 lead byte nearby
      ASSERT_EQ(JSON::Stringify(JSON::String(text)), reference(text)) << "byte " << byte << " at " << offset;
    }
  }
}

TEST(WriteTest, KeysAreEscapedLikeStrings) {
  JSONPtr object = JSON::Object();
  object->SetField("a/\"b\"", 1);
  EXPECT_EQ(JSON::Stringify(object), R"({"a\/\"b\"":1})");
}

TEST(WriteTest, CompactContainersInInsertionOrder) {
  JSONPtr object = JSON::Object();
  object->SetField("b", 1);
  object->SetField("a", JSON::Array({JSON::Bool(true), JSON::Null(), JSON::Object(), JSON::Array()}));
  object->SetField("b", "second");  // replacing keeps the first position
  EXPECT_EQ(JSON::Stringify(object), R"({"b":"second","a":[true,null,{},[]]})");
  EXPECT_EQ(JSON::Stringify(*object), JSON::Stringify(object));
}

TEST(WriteTest, EntriesWithNoValueWriteNull) {
  JSONPtr parsed = JSON::Parse(R"({"a":,"b":[1,,2]})");
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(testing::Describe(parsed), R"({"a":~,"b":[1,~,2]})");
  EXPECT_EQ(JSON::Stringify(parsed), R"({"a":null,"b":[1,null,2]})");
  EXPECT_EQ(JSON::Stringify(JSONPtr()), "null");
}

TEST(WriteTest, ParsedMessageWritesBackUnchanged) {
  const std::string text =
      R"({"root":{"__class":"KX_PhoneScoringData","accelData":[{"x":0.125,"y":-9.81,"z":1E-05,"t":16}],)"
      R"("timeStamp":10,"label":"Caf\u00e9 \/ \"Rock\"","on":true,"none":null}})";
  kx::log::SetStderrEnabled(false);  // the \u warning is expected here
  JSONPtr value = JSON::Parse(text);
  kx::log::SetStderrEnabled(true);
  ASSERT_NE(value, nullptr);
  std::string expected = text;
  expected.replace(expected.find("\\u00e9"), 6, "00e9");  // the reader drops the \u
  EXPECT_EQ(JSON::Stringify(value), expected);
}

}  // namespace
}  // namespace LightJSON
