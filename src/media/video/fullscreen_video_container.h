// FullscreenVideoContainer: where a video widget goes in fullscreen. It
// remembers the widget's parent and gives the widget back when fullscreen
// ends; its full-screen tap area catches the touches outside the widget
// while it hosts one. A container that is turned a quarter (`sideways`)
// takes the screen's height by its width; this host's interface engine
// draws nothing turned, so by default the container fills the screen as it
// stands.
//
// One per app (Instance); frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx {

class FullscreenVideoContainer : public Component {
 public:
  static inline FullscreenVideoContainer* Instance = nullptr;

  WeakRef<Element> tapArea;
  bool sideways = false;

  void EnterFullscreen(Element* view);
  void ExitFullscreen();
  Element* hosted() const { return _view.Get(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  WeakRef<Element> _view;
  WeakRef<Element> _parent;
  int _siblingIndex = -1;
};

}  // namespace kx
