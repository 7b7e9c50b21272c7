#include "localization/string_database.h"
#include "localization/string_table_data.h"

namespace kx {

const StringDatabase& StringDatabase::BuiltIn() {
  // Never destroyed: texts may be fetched while the process exits.
  static const StringDatabase* database = new StringDatabase(localization::StringTableText());
  return *database;
}

}  // namespace kx
