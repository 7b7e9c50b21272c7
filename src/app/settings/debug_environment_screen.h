// DebugEnvironmentScreen: the debug builds' form for the build id and the
// online server used at the next start ("DebugBuildId",
// "DebugOnlineServer"). OK stores both and asks for a restart, Reset
// deletes both; each then shows the settings again. Its "BtnClose" goes
// back to the landing screen.
//
// A component on the form's root; frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class InputField;
}

namespace kx {

class DebugEnvironmentScreen : public Component {
 public:
  static constexpr const char* kRestartToast = "Please restart the app to apply the changes";

  WeakRef<ui::InputField> BuildIdField;
  WeakRef<ui::InputField> OnlineServerField;

  void Reset();
  void OnOkPressed();
  void Close();

 protected:
  void Start() override;

 private:
  void BindButtons();
};

}  // namespace kx
