/*
 * Checks the JSON value type itself: construction, conversions, member access, sharing, copying,
 * the ordered map behind objects, and very deep trees. Values are held through shared pointers, so
 * putting one into two containers gives one value seen from both, and a change through either
 * shows in the other. The tests keep three states apart: a missing member, a member with no value
 * (an empty pointer, "~" in Describe) and a member holding a NULL value. Reading is lenient in the
 * typed getters, which fall back or convert, and strict in the container accessors and the const
 * indexer, which throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "describe.h"
#include "json/json.h"

namespace LightJSON {
namespace {

// Constructing from a kind alone gives that kind's empty value: no members, no elements, zero or
// an empty text.
TEST(ValueTest, ConstructionGivesKindAndDefaults) {
  JSON object(ValueType::OBJECT);
  EXPECT_TRUE(object.IsObject());
  EXPECT_TRUE(object.Children().empty());
  JSON array(ValueType::ARRAY);
  EXPECT_TRUE(array.IsArray());
  EXPECT_TRUE(array.Elements().empty());

  JSON null(ValueType::NULL_);
  EXPECT_TRUE(null.IsNull());
  JSON number(ValueType::NUMBER);
  EXPECT_EQ(number.NumberValue(), 0);
  JSON text(ValueType::STRING);
  EXPECT_EQ(text.StringValue(), "");
  // Scalars have no containers.
  EXPECT_THROW(number.Children(), std::logic_error);
  EXPECT_THROW(number.Elements(), std::logic_error);
  // Member lookup on an array throws instead of answering false, so callers must know the kind
  // first.
  EXPECT_THROW(array.HasField("a"), std::logic_error);

  // A text is stored, never read as a value.
  JSON digits(std::string("12"));
  EXPECT_TRUE(digits.IsString());
  EXPECT_EQ(digits.StringValue(), "12");
}

// A moved value's text must follow it, for texts kept inside the string
// object and outside it alike.
TEST(ValueTest, MovedTextsStayReadable) {
  // An empty text, a short one and one of 64 characters cover both kinds of storage.
  for (std::string text : {std::string(), std::string("short"), std::string(64, 'x')}) {
    JSON source(text);
    JSON moved(std::move(source));
    EXPECT_EQ(moved.StringValue(), text);
    EXPECT_EQ(JSON::Stringify(moved), "\"" + text + "\"");
  }
}

// Callers keep and join texts as std::string.
TEST(ValueTest, TextJoinsAndConvertsToStdString) {
  // The parsed array is a temporary that is gone after this statement; `value` keeps its element
  // alive. The uses below also have to compile, so StringValue() must work wherever a std::string
  // is expected, on either side of a +.
  JSONPtr value = JSON::Parse(R"(["name"])")->Elements()[0];
  const std::string& kept = value->StringValue();
  EXPECT_EQ(kept, "name");
  std::string copy = value->StringValue();
  EXPECT_EQ("'" + value->StringValue() + "'", "'name'");
  EXPECT_EQ(std::string("a ") + value->StringValue(), "a name");
  EXPECT_EQ(value->StringValue() + std::string(" b"), "name b");
  EXPECT_EQ(copy, value->AsString());
}

// Conversions never parse text: "12" as a number is 0 and "true" as a bool is false. A number is
// true when it is not zero, so -0.5 counts as true. Kinds without a sensible conversion give 0,
// false or an empty text instead of throwing.
TEST(ValueTest, Conversions) {
  EXPECT_EQ(JSON(true).AsNumber(), 1);
  EXPECT_EQ(JSON(false).AsNumber(), 0);
  EXPECT_EQ(JSON(2.5).AsNumber(), 2.5);
  EXPECT_EQ(JSON(std::string("12")).AsNumber(), 0);
  EXPECT_EQ(JSON(ValueType::NULL_).AsNumber(), 0);

  EXPECT_TRUE(JSON(-0.5).AsBool());
  EXPECT_FALSE(JSON(0.0).AsBool());
  EXPECT_FALSE(JSON(std::string("true")).AsBool());
  EXPECT_FALSE(JSON(ValueType::OBJECT).AsBool());

  EXPECT_EQ(JSON(true).AsString(), "true");
  EXPECT_EQ(JSON(false).AsString(), "false");
  EXPECT_EQ(JSON(std::string("x")).AsString(), "x");
  // The exponent has at least two digits, so 0.00001 is written as 1E-05.
  EXPECT_EQ(JSON(0.00001).AsString(), "1E-05");
  EXPECT_EQ(JSON(std::nan("")).AsString(), "NaN");
  EXPECT_EQ(JSON(-INFINITY).AsString(), "-Infinity");
  EXPECT_EQ(JSON(ValueType::ARRAY).AsString(), "");
  EXPECT_EQ(JSON(ValueType::NULL_).AsString(), "");

  // AsArray gives an empty list for a value that is not an array, where Elements() throws.
  EXPECT_TRUE(JSON(1.0).AsArray().empty());
  EXPECT_TRUE(JSON(ValueType::OBJECT).AsArray().empty());
}

// The separator is a static setting shared by all values, so it is put back after the test;
// otherwise a later test would read "2,5".
class DecimalSeparatorTest : public ::testing::Test {
 protected:
  void TearDown() override { JSON::SetDecimalSeparator('.'); }
};

TEST_F(DecimalSeparatorTest, AsStringUsesPhoneSeparatorButWriterDoesNot) {
  JSONPtr object = JSON::Object();
  object->SetField("n", 2.5);
  object->SetField("small", 1.5e-7);
  object->SetField("whole", 40);
  EXPECT_EQ(object->GetFieldAsString("n"), "2.5");

  // Set after the numbers were stored, so it must take effect when they are read as text, not when
  // they are put in.
  JSON::SetDecimalSeparator(',');
  EXPECT_EQ(object->GetFieldAsString("n"), "2,5");
  EXPECT_EQ(object->GetFieldAsString("small"), "1,5E-07");
  EXPECT_EQ(object->GetFieldAsString("whole"), "40");
  // JSON needs a point whatever the separator, since a comma would split the number in two.
  EXPECT_EQ(JSON::Stringify(object), R"({"n":2.5,"small":1.5E-07,"whole":40})");
}

// A fallback is used for a member that is missing or has no value, not for one of another kind. So
// "s" holding "2.5" reads as the number 0 even with a fallback of 7, and "obj" reads as an empty
// text, not "fb".
TEST(FieldTest, TypedReadsWithFallbacks) {
  JSONPtr object = JSON::Parse(R"({"n":2.5,"s":"2.5","b":true,"list":[1,2],"obj":{"x":1},"none":})");
  ASSERT_NE(object, nullptr);

  EXPECT_EQ(object->GetFieldAsNumber("n"), 2.5);
  EXPECT_EQ(object->GetFieldAsNumber("s", 7), 0);  // text is not read as a number
  EXPECT_EQ(object->GetFieldAsNumber("b"), 1);
  EXPECT_EQ(object->GetFieldAsNumber("missing", 7), 7);
  EXPECT_EQ(object->GetFieldAsNumber("none", 7), 7);

  EXPECT_EQ(object->GetFieldAsString("s"), "2.5");
  EXPECT_EQ(object->GetFieldAsString("b"), "true");
  EXPECT_EQ(object->GetFieldAsString("obj", "fb"), "");
  EXPECT_EQ(object->GetFieldAsString("missing", "fb"), "fb");

  EXPECT_TRUE(object->GetFieldAsBool("n"));
  // The text "2.5" is present and converts to false, so the fallback of true does not apply.
  EXPECT_FALSE(object->GetFieldAsBool("s", true));
  EXPECT_TRUE(object->GetFieldAsBool("missing", true));

  EXPECT_EQ(object->GetFieldAsArray("list").size(), 2u);
  EXPECT_TRUE(object->GetFieldAsArray("n").empty());
  EXPECT_TRUE(object->GetFieldAsArray("missing").empty());

  // An entry with no value is present but reads like a missing member.
  EXPECT_TRUE(object->HasField("none"));
  EXPECT_EQ(object->GetField("none"), nullptr);
  EXPECT_FALSE(object->HasField("missing"));
  EXPECT_EQ(object->GetField("missing"), nullptr);
}

// A missing key yields a new empty object that is not attached to the parent. To keep what is
// written into it, a caller has to store it with SetField.
TEST(FieldTest, GetFieldAsObjectOfMissingKeyIsNotStored) {
  JSONPtr parent = JSON::Parse(R"({"n":1,"obj":{"x":1}})");
  ASSERT_NE(parent, nullptr);

  JSONPtr fresh = parent->GetFieldAsObject("missing");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsObject());
  fresh->SetField("added", 1);
  EXPECT_FALSE(parent->HasField("missing"));
  EXPECT_EQ(JSON::Stringify(parent), R"({"n":1,"obj":{"x":1}})");

  // A present member comes back itself, whatever its kind.
  EXPECT_EQ(parent->GetFieldAsObject("obj"), parent->GetField("obj"));
  // The number comes back as it is, so a caller that needs an object must still check the kind.
  EXPECT_EQ(parent->GetFieldAsObject("n"), parent->GetField("n"));
}

// Each overload must store its own kind. A string literal is the delicate one: without an overload
// for it, C++ would prefer turning the pointer into a bool over building a std::string.
TEST(FieldTest, SetFieldOverloads) {
  JSONPtr object = JSON::Object();
  object->SetField("d", 0.5);
  object->SetField("i", 3);
  // Two to the power of 40, 1099511627776, does not fit in 32 bits, so a narrowed value would
  // show.
  object->SetField("l", int64_t{1} << 40);
  object->SetField("b", false);
  object->SetField("c", "text");
  object->SetField("s", std::string("str"));
  object->SetField("v", JSON::Null());
  // A null pointer stores an entry with no value, shown as "~", unlike JSON::Null() just above.
  object->SetField("none", nullptr);
  EXPECT_EQ(testing::Describe(object),
            R"({"d":0.5,"i":3,"l":1099511627776,"b":false,"c":"text","s":"str","v":null,"none":~})");
}

TEST(FieldTest, Indexers) {
  JSONPtr object = JSON::Parse(R"({"a":[10,20]})");
  ASSERT_NE(object, nullptr);
  // The const indexer reads only and throws for a missing key; the other one, used further down,
  // creates the entry.
  const JSON& view = *object;

  EXPECT_EQ(view["a"], object->GetField("a"));
  EXPECT_THROW(view["missing"], std::out_of_range);

  JSON& list = *(*object)["a"];
  EXPECT_EQ(list[1]->NumberValue(), 20);
  EXPECT_THROW(list[2], std::out_of_range);
  // The indexer returns a reference to the slot, so the assignment replaces the element in the
  // array itself.
  list[0] = JSON::String("ten");
  EXPECT_EQ(JSON::Stringify(object), R"({"a":["ten",20]})");

  // Writing through a missing key creates the entry.
  (*object)[std::string("b")] = JSON::Bool(true);
  EXPECT_EQ(JSON::Stringify(object), R"({"a":["ten",20],"b":true})");
  EXPECT_THROW((*object)[0], std::logic_error);
}

TEST(SharingTest, ValueInTwoContainersIsOneValue) {
  JSONPtr shared = JSON::Object();
  JSONPtr first = JSON::Object();
  JSONPtr second = JSON::Array();
  first->SetField("item", shared);
  second->Elements().push_back(shared);

  // Set after the object went into both containers, so both must show it.
  shared->SetField("id", 7);
  EXPECT_EQ(JSON::Stringify(first), R"({"item":{"id":7}})");
  EXPECT_EQ(JSON::Stringify(second), R"([{"id":7}])");
  EXPECT_EQ(first->GetField("item"), second->Elements()[0]);

  // AsArray is a new list of the same elements.
  JSONPtr list = JSON::Array({shared});
  // The list is new but its elements are shared: adding to `copy` leaves the array at one element,
  // while copy[0] is still the same value.
  JSONList copy = list->AsArray();
  copy.push_back(JSON::Null());
  EXPECT_EQ(list->Elements().size(), 1u);
  EXPECT_EQ(copy[0], shared);
}

// The containers are taken over without cloning their values: "m" compares equal as a pointer to
// `member`. A null pointer in the list stays an entry with no value.
TEST(SharingTest, MapAndListConstructorsTakeTheContainer) {
  JSONMap map;
  JSONPtr member = JSON::Number(1);
  map.set("m", member);
  JSONPtr object = JSON::Object(std::move(map));
  EXPECT_EQ(object->GetField("m"), member);

  JSONPtr array = JSON::Array(JSONList{member, nullptr});
  EXPECT_EQ(testing::Describe(array), "[1,~]");
}

// The pointers must differ at the top and one level down, and changes to the copy must not reach
// the original.
TEST(CloneTest, CloneIsIndependentDeepCopy) {
  JSONPtr original = JSON::Parse(R"({"a":{"b":[1,2]},"s":"x","gap":})");
  ASSERT_NE(original, nullptr);
  JSONPtr copy = JSON::Clone(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_NE(copy->GetField("a"), original->GetField("a"));

  copy->GetField("a")->GetField("b")->Elements().push_back(JSON::Number(3));
  copy->SetField("s", "changed");
  EXPECT_EQ(JSON::Stringify(original), R"({"a":{"b":[1,2]},"s":"x","gap":null})");
  EXPECT_EQ(JSON::Stringify(copy), R"({"a":{"b":[1,2,3]},"s":"changed","gap":null})");
  // Through text an entry with no value becomes a NULL value.
  EXPECT_EQ(original->GetField("gap"), nullptr);
  ASSERT_NE(copy->GetField("gap"), nullptr);
  EXPECT_TRUE(copy->GetField("gap")->IsNull());

  EXPECT_EQ(JSON::Clone(nullptr), nullptr);
  // The largest double is written with its last digit cut, not rounded up. 1.79769313486232E+308
  // would lie beyond the range of a double, and reading it back for the clone would throw.
  EXPECT_EQ(JSON::Stringify(JSON::Clone(JSON::Number(1.7976931348623157e308))), "1.79769313486231E+308");
}

// Lookups switch to a hash index past a dozen members; both ways must agree.
class MapTest : public ::testing::TestWithParam<int> {};

// Keys go in from the highest down, so k0 is last: with a count of 3 the order is k2, k1, k0.
// Erasing k2, the first entry, moves each later one forward, and lookups must follow, with k1 now
// at 0 and k0 at 1.
TEST_P(MapTest, OrderReplacementAndErase) {
  const int count = GetParam();
  JSONPtr object = JSON::Object();
  for (int i = count - 1; i >= 0; --i) object->SetField("k" + std::to_string(i), i);
  JSONMap& map = object->Children();
  ASSERT_EQ(map.size(), static_cast<size_t>(count));

  // Replacing keeps the position; insert leaves a present key alone.
  EXPECT_FALSE(map.set("k0", JSON::String("zero")));
  // Both calls return false because the key was already present, yet `set` has replaced the value
  // and `insert` has not.
  EXPECT_FALSE(map.insert("k1", JSON::Null()));
  EXPECT_EQ(map.entries().back().first, "k0");
  EXPECT_EQ((*map.find("k0"))->StringValue(), "zero");
  EXPECT_EQ((*map.find("k1"))->NumberValue(), 1);

  EXPECT_TRUE(map.erase("k" + std::to_string(count - 1)));
  EXPECT_FALSE(map.erase("k" + std::to_string(count - 1)));
  EXPECT_EQ(map.entries().front().first, "k" + std::to_string(count - 2));
  for (int i = 0; i < count - 1; ++i) {
    ASSERT_TRUE(map.contains("k" + std::to_string(i))) << i;
    EXPECT_EQ(map.entries()[static_cast<size_t>(count - 2 - i)].first, "k" + std::to_string(i));
  }
  EXPECT_FALSE(map.contains("k" + std::to_string(count - 1)));
  EXPECT_EQ(map.find("absent"), nullptr);

  // A copy looks up its own keys, also once the original is gone.
  auto copy = std::make_unique<JSONMap>(map);
  // Frees the map that `map` refers to, so from here on only `copy` may be used. The loop below
  // starts at 1 because k0 now holds a text.
  object.reset();
  for (int i = 1; i < count - 1; ++i) EXPECT_EQ((*copy->find("k" + std::to_string(i)))->NumberValue(), i);

  copy->clear();
  EXPECT_TRUE(copy->empty());
  EXPECT_FALSE(copy->contains("k1"));
  // After clear() the key counts as new, and a key stored with no value is still contained.
  EXPECT_TRUE(copy->insert("k1", nullptr));
  EXPECT_TRUE(copy->contains("k1"));
}

// 12 and 13 lie on either side of the switch to the index; 3 and 3000 are well away from it.
INSTANTIATE_TEST_SUITE_P(Sizes, MapTest, ::testing::Values(3, 12, 13, 40, 3000));

// Values built by code may nest deeper than the reader allows.
TEST(DeepValueTest, WritingAndReleasingAVeryDeepChain) {
  constexpr int kDepth = 100000;
  JSONPtr root = JSON::Array();
  JSONPtr tail = root;
  for (int i = 0; i < kDepth; ++i) {
    // Objects and arrays alternate, so both kinds of container are written and released at depth.
    JSONPtr next = i % 2 ? JSON::Array() : JSON::Object();
    if (tail->IsArray())
      tail->Elements().push_back(next);
    else
      tail->SetField("k", next);
    tail = next;
  }
  // Leaves `root` as the one handle to the chain, so its reset below tears down the whole depth.
  tail.reset();

  std::string text = JSON::Stringify(root);
  // The root takes 2 characters, each of the 50000 inner arrays 2, and each of the 50000 objects
  // 6, namely braces, "k" in quotes and a colon: 400002 in total. The innermost value is an array,
  // so no object is empty.
  EXPECT_EQ(text.size(), static_cast<size_t>(2 + (kDepth / 2) * 2 + (kDepth / 2) * 6));
  EXPECT_EQ(JSON::Parse(text), nullptr);  // beyond the reader's depth limit
  root.reset();                           // must not exhaust the stack
}

TEST(DeepValueTest, ReleasingKeepsSharedInnerValuesWhole) {
  JSONPtr root = JSON::Array();
  JSONPtr tail = root;
  JSONPtr kept;
  for (int i = 0; i < 50000; ++i) {
    JSONPtr next = JSON::Array();
    tail->Elements().push_back(next);
    // Keeps a handle halfway down. Releasing the root must free the arrays above it and stop here.
    if (i == 25000) kept = next;
    tail = next;
  }
  // A number marks the bottom and ends the counting loop, which goes on while the value is an
  // array.
  tail->Elements().push_back(JSON::Number(1));
  tail.reset();
  root.reset();

  // Everything below `kept` is still there.
  int depth = 0;
  for (JSONPtr at = kept; at->IsArray(); at = at->Elements()[0]) ++depth;
  // `kept` is the array made in round 25000, so rounds 25000 to 49999 make up the 25000 arrays
  // counted.
  EXPECT_EQ(depth, 50000 - 25000);
}

}  // namespace
}  // namespace LightJSON
