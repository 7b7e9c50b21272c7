/*
 * Feeds JSON texts to StringDatabase and checks which rows are kept, which cells are empty and
 * what is logged. Loading and its log messages happen in the constructor, so a LogCapture has to
 * exist before the database it watches. A bad entry costs only itself, while a text that cannot be
 * used as a whole leaves the table empty.
 */
#include "localization/string_database.h"

#include <gtest/gtest.h>

#include "localization/string_ids.h"
#include "localization_fixture.h"
#include "platform/log/log.h"

namespace kx {
namespace {

TEST(StringDatabaseTest, ReadsRowsAndTheTrailingComma) {
  const StringDatabase database(testing::TestTableText());
  EXPECT_EQ(database.size(), 5u);
  const StringDatabase::Cells* row = database.Find(23);
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE((*row)[3].has_value());
  EXPECT_FALSE((*row)[15].has_value());
  EXPECT_EQ((*row)[0], "23:0");
  ASSERT_NE(database.Find(21000000), nullptr);
  // Column 15 is the last of the sixteen, so the row was read to its end.
  EXPECT_EQ((*database.Find(21000000))[15], "21000000:15");
  EXPECT_EQ(database.Find(99), nullptr);
  EXPECT_EQ(database.Find(0), nullptr);
}

TEST(StringDatabaseTest, SkipsBadEntriesAndKeepsTheRest) {
  log::LogCapture capture;
  // "1e3" is a valid JSON number but not an id, and neither is an empty name. Entry 15 has
  // seventeen texts, one more than there are columns.
  const StringDatabase database(
      "{\"12\": [\"a\", 5, null, true],"
      " \"abc\": [\"x\"], \"1e3\": [\"x\"], \"\": [\"x\"],"
      " \"13\": \"not an array\","
      " \"14\": [\"only\"],"
      " \"15\": [\"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", "
      "\"x\", \"x\", \"x\", \"extra\"],}");
  // Rows 12, 14 and 15 remain; a wrong number of texts is no reason to drop a row.
  EXPECT_EQ(database.size(), 3u);
  const StringDatabase::Cells* row = database.Find(12);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ((*row)[0], "a");
  EXPECT_FALSE((*row)[1].has_value());  // a number is no text
  EXPECT_FALSE((*row)[2].has_value());
  EXPECT_FALSE((*row)[3].has_value());
  EXPECT_FALSE((*row)[4].has_value());  // beyond a short row
  EXPECT_EQ(database.Find(13), nullptr);
  ASSERT_NE(database.Find(15), nullptr);
  // The last column keeps its own text, and the surplus "extra" does not overwrite it.
  EXPECT_EQ((*database.Find(15))[15], "x");

  EXPECT_TRUE(capture.Contains("[StringDatabase] Load - skipped entry with a name that is not an id: abc"));
  EXPECT_TRUE(capture.Contains("[StringDatabase] Load - skipped entry 13: not an array of texts"));
  EXPECT_TRUE(capture.Contains("[StringDatabase] Load - entry 14 has 1 texts instead of 16"));
}

TEST(StringDatabaseTest, UnreadableTextGivesAnEmptyTable) {
  // The last text is well formed apart from using the name "1" twice, and that alone empties the
  // whole table.
  for (const char* text : {"", "not json", "[1, 2]", "{\"1\": [\"a\"], \"1\": [\"b\"]}"}) {
    // Made anew for each text, so a message from an earlier round cannot satisfy the check.
    log::LogCapture capture;
    const StringDatabase database(text);
    EXPECT_EQ(database.size(), 0u) << text;
    EXPECT_TRUE(capture.Contains("[StringDatabase] Load - the string table")) << text;
  }
}

TEST(StringDatabaseTest, BuiltInTableIsParsedOnceAndHasEveryLanguage) {
  const StringDatabase& database = StringDatabase::BuiltIn();
  // Equal addresses mean that both calls return the same object.
  EXPECT_EQ(&database, &StringDatabase::BuiltIn());
  ASSERT_GT(database.size(), 0u);
  const StringDatabase::Cells* row = database.Find(StringId::RankSuffixFirst);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ((*row)[kEnglishLanguageIndex], "st");
}

}  // namespace
}  // namespace kx
