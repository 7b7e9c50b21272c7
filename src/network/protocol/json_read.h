// Reading members of the game's messages with the defaults every message
// uses: a missing member, a member of another kind than expected, or a
// "message" that is not an object at all reads as empty text, 0 or false,
// never as an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.h"

namespace kx::protocol {

// The member, or no value when `object` is no object or lacks it.
LightJSON::JSONPtr Member(const LightJSON::JSONPtr& object, std::string_view key);
bool HasMember(const LightJSON::JSONPtr& object, std::string_view key);

std::string ReadText(const LightJSON::JSONPtr& object, std::string_view key);
double ReadNumber(const LightJSON::JSONPtr& object, std::string_view key);
bool ReadBool(const LightJSON::JSONPtr& object, std::string_view key);
// The number truncated toward zero; beyond the 32-bit range it stops at the
// nearest end, and NaN reads as 0.
int32_t ReadInt(const LightJSON::JSONPtr& object, std::string_view key);
int32_t ToInt32(double value);

// The message's "__class" as text, empty when missing.
std::string ClassOf(const LightJSON::JSONPtr& message);

}  // namespace kx::protocol
