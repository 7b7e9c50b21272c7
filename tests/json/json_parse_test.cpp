/*
 * Checks what the JSON reader makes of a text: the tree it builds, the failures it reports and who
 * owns the memory afterwards. Tables of texts run through parameterized tests, which compare the
 * result as rendered by Describe or expect an exception. Failures come in two kinds: Parse returns
 * no value for text it cannot read, but throws JSONParseError for duplicate keys, numbers out of
 * range and an array text that ends right after a comma; TryParse gives no value for those too.
 * Further tests cover large objects, lifetimes across threads, rounding, escapes and nesting
 * depth.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "describe.h"
#include "json/json.h"
#include "platform/log/log.h"

namespace LightJSON {
namespace {

using testing::Describe;

struct ParseCase {
  const char* name;
  std::string_view text;
  const char* tree;  // Describe() of the result; "~" is no value
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in a
// failure instead of the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTree) {
  const ParseCase& c = GetParam();
  // From a heap copy of exactly the text's size, so that a parser reading a
  // byte past the end (after a keyword that ends the text) is caught by the
  // address sanitizer, not masked by a literal's terminating NUL.
  const std::unique_ptr<char[]> exact(new char[c.text.size()]);
  // The terminating NUL is left out on purpose, and the length goes to the reader in the view
  // below.
  std::memcpy(exact.get(), c.text.data(), c.text.size());
  EXPECT_EQ(Describe(JSON::Parse(std::string_view(exact.get(), c.text.size()))), c.tree) << "text: " << c.text;
}

// Each row is a text and its tree. An entry that fails to read but is followed by a comma or
// closing bracket stays as "~", as in `[-]`; a value that cannot start, as in `[2,x]`, fails the
// whole text. A comma right before the bracket adds nothing, so `[1,]` gives one element, but `[1,
// ]` gives two, the second without a value. Numbers are written with up to 15 significant digits,
// so 123456789012345678901234567890 becomes 1.23456789012346E+29.
const ParseCase kParseCases[] = {
    // Whole text
    {"Empty", "", "~"},
    {"WhitespaceOnly", " \t\r\n ", "~"},
    {"OtherWhitespaceIsNotSkipped", "\v1", "~"},
    {"NumberFollowedByLetters", "42abc", "42"},
    {"TrailingTextAfterObject", "{\"a\":1} {\"b\":2}", "{\"a\":1}"},
    {"LeadingWhitespace", "\n\t [1]", "[1]"},
    // Keywords
    {"TrueFollowedByDigit", "true1", "true"},
    {"TrueIsTheWholeText", "true", "true"},
    {"FalseIsTheWholeText", "false", "false"},
    {"NullIsTheWholeText", "null", "null"},
    {"KeywordEndsTheLastMember", "{\"a\":1,\"b\":false}", "{\"a\":1,\"b\":false}"},
    {"Keywords", "[true,false,null]", "[true,false,null]"},
    {"IncompleteNull", "nul", "~"},
    {"IncompleteFalse", "fals", "~"},
    {"IncompleteKeywordInArray", "[tru]", "~"},
    // Objects
    {"Object", "{\"a\":1,\"b\":\"x\"}", "{\"a\":1,\"b\":\"x\"}"},
    {"EmptyObject", "{}", "{}"},
    {"ObjectTrailingComma", "{\"a\":1,}", "{\"a\":1}"},
    {"ObjectSpacesEverywhere", "{ \"a\" : 1 , \"b\" : [ 1 , 2 ] }", "{\"a\":1,\"b\":[1,2]}"},
    {"MembersWithoutComma", "{\"a\":1 \"b\":2}", "~"},
    {"NothingBetweenColonAndBrace", "{\"a\":}", "{\"a\":~}"},
    {"FailedMemberThenMore", "{\"a\":-,\"b\":2}", "{\"a\":~,\"b\":2}"},
    {"MemberValueNotReadable", "{\"a\":x}", "~"},
    {"UnquotedKey", "{a:1}", "~"},
    {"MissingColon", "{\"a\" 1}", "~"},
    {"DoubleCommaInObject", "{\"a\":1,,}", "~"},
    {"UnterminatedObject", "{\"a\":1", "~"},
    {"ObjectOpenOnly", "{", "~"},
    {"ObjectEndsAfterComma", "{\"a\":1,", "~"},
    // Arrays
    {"EmptyArray", "[]", "[]"},
    {"TwoCommasInARow", "[1,,2]", "[1,~,2]"},
    {"LeadingComma", "[,1]", "[~,1]"},
    {"TrailingComma", "[1,]", "[1]"},
    {"TrailingCommaThenSpace", "[1, ]", "[1,~]"},
    {"ElementsWithoutComma", "[1 2]", "~"},
    {"ArrayOpenOnly", "[", "~"},
    {"UnterminatedArray", "[1,2", "~"},
    {"EndsAfterCommaAndSpace", "[1, ", "~"},
    {"InnerFailureSpreads", "[1,[2,x],3]", "~"},
    {"Nested", "{\"a\":{\"b\":[{},[]]}}", "{\"a\":{\"b\":[{},[]]}}"},
    // Numbers
    {"Integer", "[0,7,-12,00012]", "[0,7,-12,12]"},
    {"Decimals", "[2.5,-0.125,.5,5.]", "[2.5,-0.125,0.5,5]"},
    {"Exponents", "[1E+2,1e2,2.5e-3,5.e3]", "[100,100,0.0025,5000]"},
    {"LeadingPlus", "[+5]", "[5]"},
    {"NegativeZero", "[-0]", "[-0]"},
    {"Underflow", "[1e-400,-1e-400]", "[0,-0]"},
    {"LoneMinus", "[-]", "[~]"},
    {"ExponentWithoutDigits", "[1e,1e+]", "[~,~]"},
    {"SignInsideDigits", "[1-2]", "[~]"},
    {"TwoLeadingSigns", "[--1,+-1]", "[~,~]"},
    {"TwoDecimalPoints", "[1.2.3]", "[~]"},
    {"LoneExponentLetter", "[e]", "[~]"},
    {"PointOnly", "[.]", "[~]"},
    {"ManyDigits", "[123456789012345678901234567890]", "[1.23456789012346E+29]"},
    {"LargestDouble", "1.7976931348623157e308", "1.79769313486231E+308"},
    // Strings
    {"String", "\"abc\"", "\"abc\""},
    {"EscapedQuote", R"("a\"b")", R"("a\"b")"},
    {"AllEscapes", R"("\/\\\b\f\n\r\t")", R"("\/\\\b\f\n\r\t")"},
    {"ControlAndUtf8Unchanged", "\"\x01\xC3\xA9\"", "\"\x01\xC3\xA9\""},
    {"UnterminatedString", "\"abc", "~"},
    {"BackslashAtEnd", "\"abc\\", "~"},
    {"UnknownEscape", R"("a\x")", "~"},
    {"FailedStringThenComma", R"(["\x,1])", "[~,1]"},
};

// The case name becomes part of the test name, so names must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  std::string_view text;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Runs both entry points on the same text, to show that TryParse turns the exception into an empty
// pointer.
TEST_P(ParseErrorTest, ThrowsAndTryParseGivesNoValue) {
  const ErrorCase& c = GetParam();
  EXPECT_THROW(JSON::Parse(c.text), JSONParseError) << "text: " << c.text;
  EXPECT_EQ(JSON::TryParse(c.text), nullptr);
}

// These texts throw where similar ones merely give no value: `[1,` throws, while `[1, ` with a
// space after the comma and `{"a":1,` do not. A duplicate key throws even when its second value is
// missing. For range, 1.7976931348623157e308 is the largest double and still parses, but ending in
// 59 it rounds past the limit.
const ErrorCase kErrorCases[] = {
    {"DuplicateKey", R"({"a":1,"a":2})"},
    {"DuplicateKeyWithFailedValue", R"({"a":1,"a":})"},
    // Past a dozen or so members the reader looks keys up in the map's index.
    {"DuplicateKeyInLargeObject",
     R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,)"
     R"("k13":13,"k14":14,"k15":15,"k16":16,"k17":17,"k18":18,"k19":19,"k7":7})"},
    // The members before and after the reader moves them into the map.
    {"DuplicateKeyAsThirteenthMember",
     R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k0":12})"},
    {"DuplicateKeyAsFourteenthMember",
     R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k0":0})"},
    {"NumberTooLarge", "1e309"},
    {"NegativeNumberTooLarge", "[-1e400]"},
    {"TooLargeWithoutExponent",
     "[1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000]"},
    {"TooLargeAfterRounding", "1.7976931348623159e308"},
    {"EndAfterCommaInArray", "[1,"},
    {"EndAfterLeadingComma", "[,"},
    {"EndAfterCommaInNestedArray", R"({"x":[[1,)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys are written from highest to lowest, for example k2, k1, k0 for a count of 3, so a reader
// that sorted them would not reproduce the text. The counts run from one member to far beyond the
// size where lookups start to use an index.
TEST(ParseObjectTest, LargeObjectKeepsOrderAndFindsEveryKey) {
  for (int count : {1, 16, 17, 18, 40, 2000}) {
    std::string text = "{";
    // The comma is left out after k0, the last member written.
    for (int i = count - 1; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i ? "," : "");
    text += "}";
    JSONPtr value = JSON::Parse(text);
    ASSERT_NE(value, nullptr) << count;
    EXPECT_EQ(JSON::Stringify(value), text);
    // The fallback of -1 equals none of the stored numbers, so a missed lookup cannot pass.
    for (int i = 0; i < count; ++i) ASSERT_EQ(value->GetFieldAsNumber("k" + std::to_string(i), -1), i) << count;
    EXPECT_FALSE(value->HasField("k" + std::to_string(count)));
  }
}

// A parsed document's values share its memory; any part kept alone must stay
// whole, wherever the rest is released.
TEST(ParseLifetimeTest, PartsOutliveTheirDocumentAcrossThreads) {
  JSONPtr kept;
  JSONPtr added;
  {
    JSONPtr document = JSON::Parse(R"({"list":[{"name":"a long name that does not fit inline","n":1}],"x":true})");
    ASSERT_NE(document, nullptr);
    // From here `kept` shares ownership of the inner list, and below `added` takes the parsed
    // value of "x". Both must survive the document.
    kept = document->GetField("list");
    added = JSON::Object();
    added->SetField("from", document->GetField("x"));
    document->SetField("x", JSON::Number(2));  // replaces a parsed value with a heap one
    // The last handle to the document is moved into the thread and dropped there. The join comes
    // before any further use, so the parts are released on different threads but never at the same
    // time.
    std::thread([moved = std::move(document)]() mutable { moved.reset(); }).join();
  }
  EXPECT_EQ(JSON::Stringify(kept), R"([{"name":"a long name that does not fit inline","n":1}])");
  EXPECT_EQ(JSON::Stringify(added), R"({"from":true})");
  // Releases the list on another thread too; the "x" value held by `added` must still be readable.
  std::thread([moved = std::move(kept)]() mutable { moved.reset(); }).join();
  EXPECT_EQ(JSON::Stringify(added), R"({"from":true})");
}

// One tree holding the values of two parsed documents and built ones: each
// document's memory must stay until its last value goes, whichever tree is
// released first and whichever document the teardown meets first.
TEST(ParseLifetimeTest, TreesMixingDocumentsReleaseInAnyOrder) {
  const std::string kLong = "a text long enough to live outside the string object";
  // Odd orders add the second document's value to `built` before the first's. Orders 0 and 1
  // release both documents and keep `built`; orders 2 and 3 release the second document and
  // `built` and keep `first`.
  for (int order = 0; order < 4; ++order) {
    JSONPtr first = JSON::Parse(R"({"a":[")" + kLong + R"(",1],"b":{"c":"short"}})");
    JSONPtr second = JSON::Parse(R"(["x",{"y":")" + kLong + R"("}])");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    JSONPtr built = JSON::Object();
    built->SetField(order % 2 ? "second" : "first", order % 2 ? second->Elements()[1] : first->GetField("a"));
    built->SetField(order % 2 ? "first" : "second", order % 2 ? first->GetField("a") : second->Elements()[1]);
    // Puts a value of the first document inside the second, so tearing down the second also meets
    // memory that belongs to the first.
    second->Elements().push_back(first->GetField("b"));
    // A separate handle to a single inner text. By the end of each round it is the last one left,
    // and it alone must keep its document's memory alive.
    JSONPtr text = first->GetField("a")->Elements()[0];

    if (order < 2) {
      first.reset();
      second.reset();
    } else {
      second.reset();
      built.reset();
    }
    EXPECT_EQ(text->StringValue(), kLong) << order;
    // `built` is empty in orders 2 and 3, where `first` is the tree still standing.
    if (built) {
      EXPECT_EQ(built->GetField("second")->GetFieldAsString("y"), kLong) << order;
      built.reset();
    } else {
      EXPECT_EQ(first->GetField("b")->GetFieldAsString("c"), "short") << order;
      first.reset();
    }
    EXPECT_EQ(text->StringValue(), kLong) << order;
  }
}

// Documents that fail part-way or throw give their memory back (checked by
// the leak checker of the sanitizer runs) and leave later parses intact.
TEST(ParseLifetimeTest, FailedParsesLeaveNothingBehind) {
  // The texts fail at different points: at a duplicate key after a finished subtree, inside a
  // second element, after a comma, and on a number out of range. Values already built by then must
  // be released.
  for (std::string_view text : {R"({"a":[1,2,{"b":"c"}],"a":1})", R"([{"a":1},{"b":)", "[1,", R"({"x":1e999})"})
    EXPECT_EQ(JSON::TryParse(text), nullptr) << text;
  EXPECT_EQ(JSON::Stringify(JSON::Parse(R"({"a":[1,2]})")), R"({"a":[1,2]})");
}

// Compares with plain equality, not a tolerance, so one unit in the last place is a failure. For
// example 9007199254740993 is 2^53 + 1, halfway between two doubles, and must round to the even
// one, 9007199254740992. 1e22 is the last power of ten that a double holds exactly; 1e23 must be
// rounded.
TEST(ParseNumberTest, ValuesAreCorrectlyRounded) {
  struct Case {
    std::string_view text;
    double value;
  };
  const Case cases[] = {
      {"0.1", 0.1},
      {"123.456", 123.456},
      {"-9007199254740993", -9007199254740993.0},
      {"0.30000000000000004", 0.30000000000000004},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"2.2250738585072014E-308", 2.2250738585072014e-308},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"123456789012345.6", 123456789012345.6},
      {"0.000000000000001", 1e-15},
      // Around the limits of the exact shortcut.
      {"0.123000003397465", 0.123000003397465},
      {"9007199254740992", 9007199254740992.0},
      {"9007199254740993", 9007199254740993.0},
      {"12345678901234567890", 12345678901234567890.0},
      {"1e22", 1e22},
      {"1e23", 1e23},
      {"4.5e-7", 4.5e-7},
      {"12.5E-21", 12.5e-21},
      {"123456789e-30", 123456789e-30},
      {"-.5e1", -5.0},
  };
  for (const Case& c : cases) {
    JSONPtr value = JSON::Parse(c.text);
    ASSERT_NE(value, nullptr) << c.text;
    EXPECT_EQ(value->NumberValue(), c.value) << c.text;
  }
  // Equality treats -0.0 and 0.0 as the same, so the sign has to be read separately.
  EXPECT_TRUE(std::signbit(JSON::Parse("-0.0")->NumberValue()));
}

TEST(ParseStringTest, UnicodeEscapeKeepsDigitsAndWarnsPerEscape) {
  kx::log::SetStderrEnabled(false);
  kx::log::LogCapture capture;
  JSONPtr one = JSON::Parse(R"("caf\u00e9")");
  JSONPtr two = JSON::Parse(R"({"\u0041":"\u0042"})");
  // Switched back on before the assertions, since a failing ASSERT leaves the test at once and
  // would keep stderr silent for later tests.
  kx::log::SetStderrEnabled(true);

  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->StringValue(), "caf00e9");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->GetFieldAsString("0041"), "0042");
  EXPECT_TRUE(capture.Has(kx::log::Level::Warning, "\\u escape is unsupported in LightJSON"));
  // One escape in the first text, and one in the key and one in the value of the second.
  EXPECT_EQ(capture.Count("\\u escape is unsupported in LightJSON"), 3u);
}

TEST(ParseStringTest, EscapeHeavyTextStaysCorrect) {
  // An escaped quote makes the reader look for the closing quote again.
  std::string text = "\"";
  std::string expected;
  // Each round adds five characters of JSON that decode to three: a quote, an x and a line feed.
  for (int i = 0; i < 20000; ++i) {
    text += "\\\"x\\n";
    expected += "\"x\n";
  }
  text += "\"";
  JSONPtr value = JSON::Parse(text);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->StringValue(), expected);
}

// The reader looks for quotes and backslashes many bytes at a time; an
// escape or the closing quote at any offset of a run, and a text ending at
// any point, must read as one character at a time would.
TEST(ParseStringTest, EscapesAndEndsAtEveryOffset) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t length = 0; length <= 40; ++length) {
    const std::string plain = letters.substr(0, length);
    for (size_t at = 0; at <= length; ++at) {
      // With plain text "abc", offset 1 and the escape for a line feed, the raw text is `a\nbc`
      // and must decode to a, line feed, b, c. The four escapes include the quote and the
      // backslash, the two characters the search stops at.
      for (auto [escape, decoded] : {std::pair{"\\\"", "\""}, {"\\\\", "\\"}, {"\\n", "\n"}, {"\\/", "/"}}) {
        const std::string raw = plain.substr(0, at) + escape + plain.substr(at);
        const std::string expected = plain.substr(0, at) + decoded + plain.substr(at);
        // The plain text follows as a second element, so a reader that stopped at the wrong quote
        // would also spoil its neighbour.
        JSONPtr pair = JSON::Parse("[\"" + raw + "\",\"" + plain + "\"]");
        ASSERT_NE(pair, nullptr) << raw;
        EXPECT_EQ(pair->Elements()[0]->StringValue(), expected) << raw;
        EXPECT_EQ(pair->Elements()[1]->StringValue(), plain) << raw;
        // Keys must decode like values, so the same raw text is used as a key and looked up by its
        // decoded form.
        JSONPtr key = JSON::Parse("{\"" + raw + "\":1}");
        ASSERT_NE(key, nullptr) << raw;
        EXPECT_TRUE(key->HasField(expected)) << raw;
        EXPECT_EQ(JSON::Parse("\"" + raw), nullptr) << raw;  // never closed
      }
    }
    EXPECT_EQ(JSON::Parse("\"" + plain), nullptr) << length;
    EXPECT_EQ(JSON::Parse("\"" + plain + "\\"), nullptr) << length;  // ends inside an escape
  }
}

// Repeats `open` and `close` around `inner`: depth 2 with brackets and "1" gives `[[1]]`. An empty
// `close` leaves the text unterminated.
std::string Nested(int depth, std::string_view open, std::string_view inner, std::string_view close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// The limit is inclusive: exactly kMaxDepth levels parse.
TEST(ParseDepthTest, DeepestAllowedNestingParses) {
  std::string arrays = Nested(JSON::kMaxDepth, "[", "1", "]");
  JSONPtr value = JSON::Parse(arrays);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(JSON::Stringify(value), arrays);

  // Objects and arrays count alike.
  std::string mixed = Nested(JSON::kMaxDepth / 2, "{\"a\":[", "", "]}");
  // Each repeat opens an object and an array, two levels, so half as many repeats reach the same
  // depth.
  EXPECT_NE(JSON::Parse(mixed), nullptr);
}

// One level over the limit gives an empty pointer, not an exception. For the mixed text one more
// repeat adds two levels.
TEST(ParseDepthTest, DeeperNestingGivesNoValue) {
  EXPECT_EQ(JSON::Parse(Nested(JSON::kMaxDepth + 1, "[", "1", "]")), nullptr);
  EXPECT_EQ(JSON::Parse(Nested(JSON::kMaxDepth / 2 + 1, "{\"a\":[", "", "]}")), nullptr);
  // The too-deep part cannot be passed over as a failed entry either.
  EXPECT_EQ(JSON::Parse("[" + Nested(JSON::kMaxDepth, "[", ",", "]") + ",2]"), nullptr);
}

// A reader that recursed without a limit would exhaust the stack here. The last text is well
// formed, so its depth alone is what makes it fail.
TEST(ParseDepthTest, HostileNestingNeitherOverflowsNorThrows) {
  EXPECT_EQ(JSON::Parse(std::string(1000000, '[')), nullptr);
  EXPECT_EQ(JSON::Parse(Nested(300000, "{\"a\":", "", "")), nullptr);
  EXPECT_EQ(JSON::Parse(Nested(300000, "[", "1", "]")), nullptr);
}

}  // namespace
}  // namespace LightJSON
