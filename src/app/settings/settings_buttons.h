// The small behaviours of the settings' action list:
// - PrivacyPolicyButton opens the legal page in the phone's language, a
//   tenth of a second after the tap (so the tap's sound and animation play
//   before the browser takes over);
// - DebugLocaButton (debug builds) flips the localization's string-id
//   display and shows the mode on its label;
// - DebugEnvironmentButton (debug builds) shows the debug environment form;
// - DebugNewsButton (debug builds) shows a sample news item with a video.
//
// The debug buttons hide themselves outside debug builds and answer the tap
// of the Button on their element. Components on the buttons' elements;
// frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Text;
}

namespace kx {

class PrivacyPolicyButton : public Component {
 public:
  static constexpr double kOpenDelaySeconds = 0.1;

  void OpenLink();
  void OpenURL();

 private:
  Routine OpenLater();
};

class DebugLocaButton : public Component {
 public:
  // The label; the element's own Text (or its first child's) when unset.
  WeakRef<ui::Text> label;

  void ToggleDebugLocalization();
  void RefreshLabel();

 protected:
  void Awake() override;
  void Start() override;
};

class DebugEnvironmentButton : public Component {
 public:
  void OpenDebugEnvironmentMenu();

 protected:
  void Awake() override;
};

// Debug builds: shows a sample news item with the demo video.
class DebugNewsButton : public Component {
 public:
  void ShowSampleNews();

 protected:
  void Awake() override;
};

}  // namespace kx
