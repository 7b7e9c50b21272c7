// Every game title the app supports: its platform, its edition's year and
// the phone systems it supports. The connection wizard and discovery use it
// to validate titles and to offer platform and version choices.
//
// All of it is static and read-only once built, so any thread may read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/console/console_type.h"

namespace kx {

class TitleDatabase {
 public:
  enum class Phones : int32_t { None = 0, Android = 1, Ios = 2, WindowsPhone = 4 };

  enum class Compatibility : int32_t { Compatible = 0, IncompatibleGame = 1, IncompatiblePhone = 2 };

  struct Title {
    Title(std::string id, kx::ConsoleType type, int32_t version, std::string sku, TitleDatabase::Phones phones)
        : Id(std::move(id)), ConsoleType(type), Version(version), Sku(std::move(sku)), Phones(phones) {}

    const std::string Id;
    const kx::ConsoleType ConsoleType;
    // The edition's year, such as 2021.
    const int32_t Version;
    // Region or edition tag of the platform holder.
    const std::string Sku;
    const TitleDatabase::Phones Phones;
  };

  // The built-in table, in its fixed order: grouped by platform, then by
  // version. Lookups that take "the first" title mean first in this order.
  static const std::vector<Title>& Titles();

  // Throws ConsoleValidationError "Invalid title id: " + titleId + " on " +
  // the type's name unless some title has both.
  static void ValidateTitleId(ConsoleType type, std::string_view titleId);
  // From the first title of that version and type; throws
  // ConsoleValidationError when there is none.
  static Compatibility IsVersionCompatibleWithConsoleAndPhone(int32_t version, ConsoleType consoleType);
  static std::vector<std::string> GetPlatformTitleIDs(ConsoleType type);
  // 0 when no title has the id.
  static int32_t ExtractGameVersion(std::string_view titleId);
  // Throws ConsoleValidationError when no title has that type and version.
  static std::string GetTitleIdStringFromConsoleAndVersion(ConsoleType console, int32_t version);
  // "fakeTitleId" is a PC title (the console side's test title); none for
  // an id the table lacks.
  static std::optional<ConsoleType> ExtractConsoleType(std::string_view titleId);
  // Newest first, each once.
  static std::vector<int32_t> GetPlatformAvailableVersions(ConsoleType type);
  // In table order, each once.
  static std::vector<ConsoleType> GetPlatformAvailableFromVersion(int32_t version);
  // Newest first, each once.
  static std::vector<int32_t> GetAllPlatformAvailableVersions();

  static constexpr const char* kFakeTitleId = "fakeTitleId";
};

constexpr TitleDatabase::Phones operator|(TitleDatabase::Phones a, TitleDatabase::Phones b) {
  return static_cast<TitleDatabase::Phones>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool HasPhone(TitleDatabase::Phones set, TitleDatabase::Phones phone) {
  return (static_cast<int32_t>(set) & static_cast<int32_t>(phone)) != 0;
}

}  // namespace kx
