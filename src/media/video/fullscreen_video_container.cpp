/*
 * Lends the full-screen area to one view at a time. EnterFullscreen notes where the view sits and
 * moves it under this container; ExitFullscreen puts it back in the same place among its siblings.
 * The two calls must come in pairs, as there is room for one view's old place only.
 */
#include "media/video/fullscreen_video_container.h"

#include "platform/engine/element.h"
#include "platform/ui/layout/rect_transform.h"
#include "ui/ui_manager.h"

namespace kx {

void FullscreenVideoContainer::Awake() {
  Instance = this;
  if (tapArea) tapArea->SetActive(false);
}

void FullscreenVideoContainer::OnDestroy() {
  // A newer container may have taken over Instance, and must keep it.
  if (Instance == this) Instance = nullptr;
}

void FullscreenVideoContainer::EnterFullscreen(Element* view) {
  if (!view) return;
  if (auto* rect = GetComponent<ui::RectTransform>()) {
    if (sideways) {
      rect->SetSize({ScreenModel::Height, ScreenModel::Width});
    } else {
      rect->Stretch();
    }
  }
  // Parent and index have to be read before SetParent changes them.
  _parent = WeakRef<Element>(view->parent());
  _siblingIndex = view->GetSiblingIndex();
  _view = WeakRef<Element>(view);
  view->SetParent(element());
  if (auto* rect = view->GetComponent<ui::RectTransform>()) rect->Stretch();
  if (tapArea) tapArea->SetActive(true);
}

void FullscreenVideoContainer::ExitFullscreen() {
  if (tapArea) tapArea->SetActive(false);
  Element* view = _view.Get();
  // Forgotten before the move, so a second exit finds no view and does nothing.
  _view = {};
  if (!view) return;
  view->SetParent(_parent.Get(), _siblingIndex);
}

}  // namespace kx
