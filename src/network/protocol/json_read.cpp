/*
 * Looks up members of a message and converts them, giving a default where there is nothing to
 * convert. The typed readers all go through Member, which absorbs null and non-object input.
 */
#include "network/protocol/json_read.h"

#include <cmath>
#include <limits>

namespace kx::protocol {

using LightJSON::JSONPtr;

JSONPtr Member(const JSONPtr& object, std::string_view key) {
  if (!object || !object->IsObject()) return nullptr;
  return object->GetField(key);
}

bool HasMember(const JSONPtr& object, std::string_view key) {
  return object && object->IsObject() && object->HasField(key);
}

std::string ReadText(const JSONPtr& object, std::string_view key) {
  JSONPtr member = Member(object, key);
  return member ? member->AsString() : std::string();
}

double ReadNumber(const JSONPtr& object, std::string_view key) {
  JSONPtr member = Member(object, key);
  return member ? member->AsNumber() : 0.0;
}

bool ReadBool(const JSONPtr& object, std::string_view key) {
  JSONPtr member = Member(object, key);
  return member && member->AsBool();
}

int32_t ToInt32(double value) {
  // NaN compares false with everything, so it would slip past both range checks to the cast.
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  // Limits are tested before the cast, because casting an out-of-range double is undefined. So 2.9
  // gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
  if (value <= kMin) return std::numeric_limits<int32_t>::min();
  if (value >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::trunc(value));
}

int32_t ReadInt(const JSONPtr& object, std::string_view key) { return ToInt32(ReadNumber(object, key)); }

std::string ClassOf(const JSONPtr& message) { return ReadText(message, "__class"); }

}  // namespace kx::protocol
