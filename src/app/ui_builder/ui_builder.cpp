/*
 * Both builder roles of the screen manager are set and cleared together; when UiManager::Instance
 * is still null in Awake, neither role gets installed.
 */
#include "app/ui_builder/ui_builder.h"

#include "ui/ui_manager.h"

namespace kx {

void UiBuilder::Awake() {
  Instance = this;
  if (UiManager::Instance) {
    UiManager::Instance->SetConsoleScreenBuilder(this);
    UiManager::Instance->SetAppScreenBuilder(this);
  }
}

void UiBuilder::OnDestroy() {
  if (UiManager::Instance) {
    UiManager::Instance->SetConsoleScreenBuilder(nullptr);
    UiManager::Instance->SetAppScreenBuilder(nullptr);
  }
  if (Instance == this) Instance = nullptr;
}

}  // namespace kx
