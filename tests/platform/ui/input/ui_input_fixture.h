// A phone-sized headless scene with the event system, a scripted finger and
// helpers to place boxes at screen pixels (the canvas scale is 1 at the
// reference resolution, so layout units are pixels).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/input/pointer_input.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx::ui::test {

// Records the pointer events it receives as "<element>:<event>".
class ClickRecorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  std::vector<std::string>* log = nullptr;
  void OnPointerDown(PointerEventData&) override { Add("down"); }
  void OnPointerUp(PointerEventData&) override { Add("up"); }
  void OnPointerClick(PointerEventData& e) override { Add("click" + std::to_string(e.clickCount)); }

 private:
  void Add(const std::string& what) {
    if (log) log->push_back(element()->name() + ":" + what);
  }
};

class DragRecorder : public Component,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  std::vector<std::string>* log = nullptr;
  int drags = 0;
  void OnInitializePotentialDrag(PointerEventData&) override { Add("init"); }
  void OnBeginDrag(PointerEventData&) override { Add("begin"); }
  void OnDrag(PointerEventData&) override { ++drags; }
  void OnEndDrag(PointerEventData&) override { Add("end"); }

 private:
  void Add(const std::string& what) {
    if (log) log->push_back(element()->name() + ":" + what);
  }
};

class UiInputFixture : public ::testing::Test {
 protected:
  Engine engine;
  HeadlessDriver driver{engine};
  HeadlessScreen screen{1080, 2340};
  HeadlessInput input{driver};
  Canvas* canvas = CreateCanvas("Canvas");

  // A box with its lower-left corner at (x, y) of its parent's lower-left
  // corner, with an Image (a raycast target) unless `image` is false.
  Element* Box(Element* parent, const std::string& name, float x, float y, float w, float h, bool image = true) {
    Element* e = CreateUiElement(parent ? parent : canvas->element(), name);
    RectTransform* rt = RectOf(e);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({x, y});
    rt->SetSizeDelta({w, h});
    if (image) e->AddComponent<Image>();
    return e;
  }
  template <class R>
  R* Record(Element* e, std::vector<std::string>& log) {
    R* r = e->AddComponent<R>();
    r->log = &log;
    return r;
  }
};

}  // namespace kx::ui::test
