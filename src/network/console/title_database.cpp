/*
 * Answers questions about titles by scanning one static table, built on first use. Lookups by id
 * or by platform and version return the first match in table order, so that order is part of the
 * result. The version and platform lists first drop titles without any phone system, then sort the
 * remaining rows and remove repeats.
 */
#include "network/console/title_database.h"

#include <algorithm>

#include "network/console/title_table.h"
#include "network/console/validation_error.h"

namespace kx {

namespace {

// The pointer leads into the static table, which is never changed after it is built, so it stays
// valid for callers. Null means no match.
const TitleDatabase::Title* FirstWithId(std::string_view titleId) {
  for (const auto& title : TitleDatabase::Titles()) {
    if (title.Id == titleId) return &title;
  }
  return nullptr;
}

const TitleDatabase::Title* FirstWith(ConsoleType type, int32_t version) {
  for (const auto& title : TitleDatabase::Titles()) {
    if (title.ConsoleType == type && title.Version == version) return &title;
  }
  return nullptr;
}

// Stable sort, newest first, then repeats removed keeping the first one.
template <class Key, class Project>
std::vector<Key> DistinctNewestFirst(std::vector<const TitleDatabase::Title*> rows, Project project) {
  // Rows are pointers because Title has const members and cannot be moved about by a sort.
  // Versions 2019, 2021, 2021, 2020 become 2021, 2021, 2020, 2019, and the loop below then gives
  // 2021, 2020, 2019. Rows of equal version keep their table order, which the platform list relies
  // on.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TitleDatabase::Title* a, const TitleDatabase::Title* b) { return a->Version > b->Version; });
  std::vector<Key> out;
  for (const auto* row : rows) {
    Key key = project(*row);
    if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
  }
  return out;
}

// The filter is a plain function pointer, so its lambdas cannot capture; the value to compare with
// travels in arg, widened to fit a platform or a version.
std::vector<const TitleDatabase::Title*> Available(bool (*keep)(const TitleDatabase::Title&, int64_t), int64_t arg) {
  std::vector<const TitleDatabase::Title*> rows;
  for (const auto& title : TitleDatabase::Titles()) {
    if (title.Phones != TitleDatabase::Phones::None && keep(title, arg)) rows.push_back(&title);
  }
  return rows;
}

}  // namespace

const std::vector<TitleDatabase::Title>& TitleDatabase::Titles() {
  // A local static is initialised once, even when several threads make the first call together.
  static const std::vector<Title> titles = BuildTitleTable();
  return titles;
}

// Id and platform must match in the same row, so an id listed under another platform is refused.
// The fake title id gets no exception here, unlike in ExtractConsoleType.
void TitleDatabase::ValidateTitleId(ConsoleType type, std::string_view titleId) {
  for (const auto& title : Titles()) {
    if (title.ConsoleType == type && title.Id == titleId) return;
  }
  throw ConsoleValidationError("Invalid title id: " + std::string(titleId) + " on " + ConsoleTypeName(type));
}

TitleDatabase::Compatibility TitleDatabase::IsVersionCompatibleWithConsoleAndPhone(int32_t version,
                                                                                   ConsoleType consoleType) {
  const Title* title = FirstWith(consoleType, version);
  if (!title) {
    throw ConsoleValidationError("No title of version " + std::to_string(version) + " on " +
                                 ConsoleTypeName(consoleType));
  }
  // The first row alone decides, even if later rows share its platform and version. No phones at
  // all means the game is unsupported, and anything lacking the Android bit means the wrong phone:
  // Ios with WindowsPhone is 6, and 6 & 1 is 0.
  if (title->Phones == Phones::None) return Compatibility::IncompatibleGame;
  if (HasPhone(title->Phones, Phones::Android)) return Compatibility::Compatible;
  return Compatibility::IncompatiblePhone;
}

// Includes titles without any phone system, which the GetPlatformAvailable lists leave out.
std::vector<std::string> TitleDatabase::GetPlatformTitleIDs(ConsoleType type) {
  std::vector<std::string> ids;
  for (const auto& title : Titles()) {
    if (title.ConsoleType == type) ids.push_back(title.Id);
  }
  return ids;
}

int32_t TitleDatabase::ExtractGameVersion(std::string_view titleId) {
  const Title* title = FirstWithId(titleId);
  return title ? title->Version : 0;
}

std::string TitleDatabase::GetTitleIdStringFromConsoleAndVersion(ConsoleType console, int32_t version) {
  const Title* title = FirstWith(console, version);
  if (!title) {
    throw ConsoleValidationError("No title of version " + std::to_string(version) + " on " +
                                 ConsoleTypeName(console));
  }
  return title->Id;
}

std::optional<ConsoleType> TitleDatabase::ExtractConsoleType(std::string_view titleId) {
  // Tested before the table, so this id resolves to PC whether or not a row exists for it.
  if (titleId == kFakeTitleId) return ConsoleType::PC;
  const Title* title = FirstWithId(titleId);
  if (!title) return std::nullopt;
  return title->ConsoleType;
}

std::vector<int32_t> TitleDatabase::GetPlatformAvailableVersions(ConsoleType type) {
  auto rows = Available([](const Title& t, int64_t arg) { return static_cast<int64_t>(t.ConsoleType) == arg; },
                        static_cast<int64_t>(type));
  return DistinctNewestFirst<int32_t>(std::move(rows), [](const Title& t) { return t.Version; });
}

std::vector<ConsoleType> TitleDatabase::GetPlatformAvailableFromVersion(int32_t version) {
  auto rows = Available([](const Title& t, int64_t arg) { return t.Version == arg; }, version);
  // All rows have the same version here, so the stable sort changes nothing and the platforms come
  // out in table order.
  return DistinctNewestFirst<ConsoleType>(std::move(rows), [](const Title& t) { return t.ConsoleType; });
}

std::vector<int32_t> TitleDatabase::GetAllPlatformAvailableVersions() {
  auto rows = Available([](const Title&, int64_t) { return true; }, 0);
  return DistinctNewestFirst<int32_t>(std::move(rows), [](const Title& t) { return t.Version; });
}

}  // namespace kx
