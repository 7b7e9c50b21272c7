/*
 * Checks the text table made from a list of found consoles, without any network. Console builds
 * the entries, FormatDiscoveryTable turns them into one string, and Lines cuts that string up
 * again so that rows and columns can be compared. The cases cover alignment, an empty list, an
 * entry known only by its code, and names with control characters.
 */
#include "app/shell/discovery_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kx::shell {
namespace {

// The newline that ends the text adds no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ConsoleServer Console(std::string name, ConsoleType platform, std::string title, std::string url) {
  ConsoleServer c;
  c.Protocol = "v1.kx.controller.discovery";
  c.DisplayName = std::move(name);
  c.Platform = platform;
  c.TitleId = std::move(title);
  c.PairingUrl = std::move(url);
  return c;
}

TEST(DiscoveryTable, OneAlignedRowPerConsole) {
  const std::string table =
      FormatDiscoveryTable({Console("Living room", ConsoleType::PS4, "KXPA22001", "http://127.0.0.1:8080"),
                            Console("Den", ConsoleType::NX, "UNKNOWN-TITLE", "https://127.0.0.5:9443")});
  const auto lines = Lines(table);
  // The header and two consoles; the assertion also guards the indexing below.
  ASSERT_EQ(lines.size(), 3u) << table;
  EXPECT_EQ(lines[0].rfind("NAME", 0), 0u);
  // Every column starts at the same place on every line.
  for (const char* column : {"PLATFORM", "GAME", "ADDRESS"}) {
    // The header gives the column's offset. A row fits when it has text exactly there, and for the
    // first row also a space just before.
    const size_t at = lines[0].find(column);
    ASSERT_NE(at, std::string::npos) << column;
    EXPECT_NE(lines[1][at], ' ') << table;
    EXPECT_EQ(lines[1][at - 1], ' ') << table;
    EXPECT_NE(lines[2][at], ' ') << table;
  }
  EXPECT_NE(lines[1].find("PS4"), std::string::npos);
  EXPECT_NE(lines[1].find("Kinexa 2022 (KXPA22001)"), std::string::npos) << "the title's edition";
  EXPECT_NE(lines[2].find("UNKNOWN-TITLE"), std::string::npos) << "an unknown title shows as it came";
  EXPECT_NE(lines[2].find("https://127.0.0.5:9443"), std::string::npos);
}

TEST(DiscoveryTable, EdgeCases) {
  EXPECT_EQ(FormatDiscoveryTable({}), "No console found.\n");

  // A console known by its code only, before the service completed it.
  const auto code = Lines(FormatDiscoveryTable({ConsoleServer::BuildFromPairingCode("123456")}));
  ASSERT_EQ(code.size(), 2u);
  EXPECT_NE(code[1].find("pairing code 123456"), std::string::npos) << code[1];

  // A name from the network cannot move the cursor or clear the terminal.
  const std::string hostile =
      FormatDiscoveryTable({Console("Evil\x1b[2J\rname\n", ConsoleType::PC, "KXPA22001", "http://127.0.0.1:1")});
  EXPECT_EQ(hostile.find('\x1b'), std::string::npos);
  EXPECT_EQ(hostile.find('\r'), std::string::npos);
  // The header and one row: the newline inside the name must not start a third line.
  EXPECT_EQ(Lines(hostile).size(), 2u) << hostile;
}

}  // namespace
}  // namespace kx::shell
