// The settings half of the app's screen builder. UiBuilder (app/ui_builder)
// inherits it, so its operations are UiBuilder's own.
//
// The screen holds the three switches (mute, invert axis, vibration); from
// the landing it also lists the actions (manual pairing, terms, licences,
// feedback) and, in debug builds, the developer tools (string-id display,
// debug environment form, deleting the stored access token, proxy switch).
//
// Frame thread only. A built screen belongs to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/build_settings.h"

namespace kx {

class Element;
class UiScreen;
class ToggleItem;
namespace ui {
class ComponentRegistry;
}

class SettingsScreenBuilder {
 public:
  virtual ~SettingsScreenBuilder() = default;

  // Whether the debug tools are added; the build's flavour unless a test
  // chooses.
  static inline bool debugBuild = build::KX_DEBUG_BUILD;

  static constexpr float kActionSpacing = 20;
  static constexpr float kProxyToggleMinHeight = 100;

  UiScreen* BuildSettingsScreen(bool fromGame);

 private:
  // Rows are named (ToggleMute, BtnFeedback, ...) so scripts and tests can
  // find them; a null name keeps the template's.
  static ToggleItem* AddToggle(Element* container, const char* name, std::function<void(bool)> onChanged,
                               bool initialState);
  static Element* AddLongButton(Element* list, const char* templateName, const char* name, int32_t locId,
                                std::function<void()> onTap);
};

// The settings screen's component types, for its templates. Once, at
// start-up, before templates load.
void RegisterSettingsComponents(ui::ComponentRegistry& registry);

}  // namespace kx
