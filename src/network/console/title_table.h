// The built-in rows of the title database (title_table.cpp).
#pragma once

#include <vector>

#include "network/console/title_database.h"

namespace kx {

std::vector<TitleDatabase::Title> BuildTitleTable();

}  // namespace kx
