// FullscreenVideoContainer: where a video widget goes in fullscreen. It
// takes the screen turned sideways (its size is the screen's height by its
// width, and the template rotates it), remembers the widget's parent and
// gives the widget back when fullscreen ends. Its full-screen tap area
// catches the touches outside the widget while it hosts one.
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
