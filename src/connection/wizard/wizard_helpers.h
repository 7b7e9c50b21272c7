// Small steps that the connection manager, the wizard pages and the landing
// share: a text of the string table in the phone's language, and closing
// the application popup layer. Frame thread only.
#pragma once

#include <cstdint>
#include <string>

#include "localization/custom_values.h"
#include "localization/localization_manager.h"
#include "ui/ui_manager.h"

namespace kx::wizard {

// Empty while there is no localization manager (tests of the flow alone).
inline std::string Localized(int32_t id, const CustomValues* values = nullptr) {
  return LocalizationManager::Instance ? LocalizationManager::Instance->GetLocalizedString(id, values)
                                       : std::string();
}

inline void CloseAppPopupLayer() {
  if (UiManager::Instance) UiManager::Instance->DisplayAppPopupScreen(nullptr, 0, false, -1, true);
}

}  // namespace kx::wizard
