/*
 * Turns a view's focus and blur calls into animator triggers, clearing the opposite trigger before
 * setting its own.
 */
#include "ui/scroller/scroll_focus_animator.h"

#include "platform/engine/element.h"
#include "platform/ui/animation/animator.h"

namespace kx::ui {

void ScrollFocusAnimator::OnScrollFocus() {
  Animator* animator = GetComponent<Animator>();
  // Before the animator is initialized the call is dropped, not stored for later.
  if (!animator || !animator->isInitialized()) return;
  animator->ResetTrigger(NormalTrigger);
  animator->SetTrigger(HighlightedTrigger);
}

void ScrollFocusAnimator::OnScrollBlur() {
  Animator* animator = GetComponent<Animator>();
  if (!animator || !animator->isInitialized()) return;
  animator->ResetTrigger(HighlightedTrigger);
  animator->SetTrigger(NormalTrigger);
}

}  // namespace kx::ui
