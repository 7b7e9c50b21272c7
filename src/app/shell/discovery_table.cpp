#include "app/shell/discovery_table.h"

#include <algorithm>
#include <array>

#include "network/console/console_type.h"
#include "network/console/title_database.h"

namespace kx::shell {
namespace {

using Row = std::array<std::string, 4>;

std::string Game(const ConsoleServer& console) {
  if (!console.TitleId) return "-";
  for (const auto& title : TitleDatabase::Titles()) {
    if (title.Id == *console.TitleId) return "Kinexa " + std::to_string(title.Version) + " (" + title.Id + ")";
  }
  return *console.TitleId;
}

std::string Address(const ConsoleServer& console) {
  if (console.PairingUrl) return *console.PairingUrl;
  if (console.PairingCode) return "pairing code " + *console.PairingCode;
  return "-";
}

// A console's texts come from the network: a control character would let a
// console's name rewrite the terminal, so each shows as '?'.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

}  // namespace

std::string FormatDiscoveryTable(const std::vector<ConsoleServer>& consoles) {
  if (consoles.empty()) return "No console found.\n";
  std::vector<Row> rows{{"NAME", "PLATFORM", "GAME", "ADDRESS"}};
  for (const auto& console : consoles) {
    // A pairing-code console that the service could not complete has no
    // platform of its own yet.
    const bool known = console.TitleId || console.PairingUrl;
    rows.push_back({Printable(console.DisplayName.value_or("-")), known ? ConsoleTypeName(console.Platform) : "-",
                    Printable(Game(console)), Printable(Address(console))});
  }
  std::array<size_t, 4> width{};
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(width[i] - row[i].size() + 2, ' ');
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace kx::shell
