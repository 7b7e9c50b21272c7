// The languages of the string table: sixteen columns in a fixed order, each
// tied to one system-language value.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/locale/system_language.h"

namespace kx {

inline constexpr int32_t kLanguageCount = 16;
inline constexpr int32_t kEnglishLanguageIndex = 6;

// Column order of the table.
inline constexpr std::array<platform::SystemLanguage, kLanguageCount> kTableLanguages = {
    platform::SystemLanguage::Japanese,          platform::SystemLanguage::Korean,
    platform::SystemLanguage::Dutch,             platform::SystemLanguage::French,
    platform::SystemLanguage::German,            platform::SystemLanguage::Spanish,
    platform::SystemLanguage::English,           platform::SystemLanguage::Danish,
    platform::SystemLanguage::Finnish,           platform::SystemLanguage::Norwegian,
    platform::SystemLanguage::Swedish,           platform::SystemLanguage::Portuguese,
    platform::SystemLanguage::Italian,           platform::SystemLanguage::ChineseSimplified,
    platform::SystemLanguage::Russian,           platform::SystemLanguage::ChineseTraditional,
};

// The column of a language, or -1 when the table has none for it.
int32_t LanguageColumn(platform::SystemLanguage language);

// Language-region code for links that name a locale: "fr-FR", "pt-BR",
// "zh-CN" for every Chinese, "en-US" for the languages not listed.
std::string_view TwoLanguageCode(platform::SystemLanguage language);

}  // namespace kx
