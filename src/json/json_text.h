// The compact text of a document for lines that people and other programs
// read (event lines, logs): every control character is written as \u00XX,
// as strict JSON readers need and so that none reaches a terminal raw. This
// document's own reader drops the "\u", so it is not for text the app reads
// back (stored preferences, the wire keep JSON::Stringify).
#pragma once

#include <string>

#include "json/json.h"

namespace LightJSON {

std::string StringifyForText(const JSON& value);

}  // namespace LightJSON
