// The anchors of the console screens' templates, which the builder fills:
// a navigation entry of the older games' bars, the dance view's three
// places, and the waiting panel (which puts a dancer card under its card
// anchor when it is made).
//
// Components of the templates. Frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/templates/component_registry.h"

namespace kx::ui {
class Text;
}

namespace kx {

class SimpleButton;

class NavigationItem : public Component {
 public:
  WeakRef<SimpleButton> BackBtn;
};

class DanceView : public Component {
 public:
  WeakRef<Element> SelectedCoachContainer;
  WeakRef<Element> DanceBanner2019Container;
  WeakRef<Element> SliderPauseContainer;
};

class WaitingScreenController : public Component {
 public:
  WeakRef<ui::Text> WaitingMessageText;
  WeakRef<Element> cardAnchor;
  ui::TemplateName cardBanner;

 protected:
  void Start() override;
};

}  // namespace kx
