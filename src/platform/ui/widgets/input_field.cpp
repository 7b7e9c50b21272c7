/*
 * Holds the field's text and ties it to the touch keyboard, the text component, the placeholder
 * and the caret. New text passes through Filter before it is stored, and Show then refreshes what
 * is on screen. ActivateInputField takes focus and opens the keyboard, Update copies the
 * keyboard's text each frame, and DeactivateInputField ends the session and raises OnEndEdit once,
 * guarded by focused_.
 */
#include "platform/ui/widgets/input_field.h"

#include <cmath>

#include "platform/engine/time.h"
#include "platform/text/utf8.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/text.h"

namespace kx::ui {

std::string InputField::Filter(std::string text) const {
  std::string out;
  int count = 0;
  for (const text::CodePoint& cp : text::DecodeUtf8(text)) {
    // Only kept characters count towards the limit: with a limit of 2, a Pin field turns "1a23"
    // into "12".
    if (characterLimit > 0 && count >= characterLimit) break;
    const char32_t v = cp.value;
    if (v == U'\n' || v == U'\r') continue;  // one line
    if (contentType_ == ContentType::Pin && !(v >= U'0' && v <= U'9')) continue;
    // A minus sign passes only as the first kept character, so "x-5-3" becomes "-53".
    if (contentType_ == ContentType::IntegerNumber && !(v >= U'0' && v <= U'9') && !(v == U'-' && out.empty()))
      continue;
    out.append(text, cp.offset, cp.length);
    ++count;
  }
  return out;
}

void InputField::SetText(std::string text) {
  std::string filtered = Filter(std::move(text));
  // Compared after filtering, so typing a rejected character raises no event.
  if (filtered == text_) return;
  text_ = std::move(filtered);
  Show();
  OnValueChanged.Raise(text_);
}

void InputField::SetTextWithoutNotify(std::string text) {
  text_ = Filter(std::move(text));
  Show();
}

void InputField::SetContentType(ContentType type) {
  contentType_ = type;
  // Text already entered must obey the new type too; characters dropped here raise no
  // OnValueChanged.
  text_ = Filter(text_);
  Show();
}

std::string InputField::displayText() const {
  if (!isPassword()) return text_;
  // Counts code points, not bytes, so a two-byte letter shows one star.
  const size_t n = text::DecodeUtf8(text_).size();
  return std::string(n, '*');
}

bool InputField::caretVisible() const {
  if (!focused_) return false;
  if (!(caretBlinkRate > 0)) return true;
  const double elapsed = Time::realtimeSinceStartup() - focusTime_;
  // At a rate of 1 the caret shows for the first half second after focus and hides for the next
  // half.
  return std::fmod(elapsed * caretBlinkRate * 2.0, 2.0) < 1.0;
}

void InputField::Show() {
  if (Text* t = textComponent.Get()) {
    // Typed text is shown as typed: tags in it are not markup.
    t->SetRichText(false);
    t->SetText(displayText());
  }
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
  UpdateCaret();
}

void InputField::Start() {
  if (Text* t = textComponent.Get()) {
    Element* caret = CreateUiElement(t->element(), "Caret");
    // The caret is a child of the text's element, so a layout there must not place it or make room
    // for it.
    caret->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
    Image* image = caret->AddComponent<Image>();
    image->raycastTarget = false;
    caret_ = WeakRef<Image>(image);
  }
  Show();
}

void InputField::UpdateCaret() {
  Image* caret = caret_.Get();
  Text* t = textComponent.Get();
  if (!caret || !t) return;
  const bool visible = caretVisible();
  caret->SetEnabled(visible);
  if (!visible) return;
  caret->SetColor(caretColor);
  RectTransform* rect = RectOf(caret->element());
  RectTransform* textRect = RectOf(t->element());
  const Rect r = textRect->rect();
  const std::vector<TextLine>& lines = t->lines();
  const float lineWidth = lines.empty() ? 0 : lines.back().width;
  const float lh = t->lineHeight();
  const size_t lineCount = std::max<size_t>(1, lines.size());
  const float blockHeight = static_cast<float>(lineCount) * lh;
  const float fx = AnchorFractionX(t->alignment);
  const float fy = AnchorFractionY(t->alignment);
  // fy is 1 for top alignment. A 40 high block in a height of 100 with fy 0.5 starts 30 below the
  // top edge.
  const float top = r.yMax() - (r.height - blockHeight) * (1 - fy);
  const float x = r.x + (r.width - lineWidth) * fx + lineWidth;
  const float height = t->fontSize() * 1.1f;
  const float lineTop = top - static_cast<float>(lineCount - 1) * lh;
  // Positions relative to the text's pivot: anchor the caret there.
  const Vector2 pivot = textRect->pivot();
  rect->SetAnchors(pivot, pivot);
  rect->SetPivot({0, 1});
  rect->SetSizeDelta({caretWidth, height});
  rect->SetAnchoredPosition({x + 2, lineTop - (lh - height) * 0.5f});
}

void InputField::ActivateInputField() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  // Activating a focused field again keeps the blink phase but still reopens the keyboard with the
  // current text.
  if (!focused_) {
    focused_ = true;
    focusTime_ = Time::realtimeSinceStartup();
  }
  Select();
  if (ITouchKeyboard* keyboard = TouchKeyboard::Current()) {
    keyboard->Open(text_, keyboardLayout, isPassword());
    ownsKeyboard_ = true;
  }
  UpdateCaret();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the selection is, so an OnDeselect that follows finds the field unfocused and
  // does not end the edit twice.
  focused_ = false;
  if (ownsKeyboard_) {
    ownsKeyboard_ = false;
    if (ITouchKeyboard* keyboard = TouchKeyboard::Current(); keyboard && keyboard->active()) keyboard->Close();
  }
  if (isSelected()) ClearSelection();
  UpdateCaret();
  OnEndEdit.Raise(text_);
}

void InputField::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  ActivateInputField();
}

void InputField::OnDeselect() {
  if (focused_) DeactivateInputField();
}

void InputField::OnDisable() {
  // Hiding a focused field counts as the end of editing, so OnEndEdit is raised here as well.
  DeactivateInputField();
  Selectable::OnDisable();
}

double InputField::IdleSeconds() const { return focused_ ? 0.0 : Selectable::IdleSeconds(); }

void InputField::Update() {
  Selectable::Update();
  if (!focused_) return;
  ITouchKeyboard* keyboard = TouchKeyboard::Current();
  if (ownsKeyboard_ && keyboard) {
    // Read before the checks below, so the last characters typed are in the text that OnEndEdit
    // reports.
    SetText(keyboard->text());
    if (keyboard->done() && !keepFocusOnDone) {
      DeactivateInputField();
      return;
    }
    // A keyboard closed without confirming also ends the edit, and the text typed so far stays.
    if (!keyboard->active() && !keyboard->done()) {
      DeactivateInputField();
      return;
    }
  }
  UpdateCaret();
}

}  // namespace kx::ui
