/*
 * Collects a code of up to six digits from key taps and keeps it twice: as plain digits, which OK
 * hands over, and as the shown text with coloured hyphens. Start wires the digit keys to NumberAdd
 * and the backspace to NumberRemove. Both change the two strings together, then refresh the OK
 * button, which is interactable only at full length.
 */
#include "connection/wizard/pairing_content.h"

#include <charconv>

#include "app/statistics/statistics.h"
#include "connection/connection_manager.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/ui_sounds.h"

namespace kx {

using Sounds = UiSounds::SoundIds;

void PairingInputItem::InitializePairingInput(std::function<void(int32_t)> callback) { callback_ = std::move(callback); }

void PairingInputItem::Pressed() {
  int32_t digit = 0;
  bool parsed = false;
  if (ui::Text* label = numberTxt.Get()) {
    const std::string& text = label->text();
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), digit);
    // The whole label has to be one number from 0 to 9: "7" passes, "7a" stops short of the end
    // and "12" is too large.
    parsed = error == std::errc() && end == text.data() + text.size() && digit >= 0 && digit <= 9;
  }
  if (parsed && callback_) callback_(digit);
  // A label that is no digit calls nothing back and sounds like key 0.
  UiSounds::Play(static_cast<int32_t>(Sounds::PairingKey0) + (parsed ? digit : 0));
}

void PairingContent::Start() {
  pairingCode_.clear();
  SetShown("");
  UpdateOkButton();
  if (ui::Button* ok = okButton.Get()) {
    ok->OnClick.Subscribe(this, [this] {
      const std::string code = pairingCode_;
      if (ConnectionManager::Instance) ConnectionManager::Instance->OnPressPairingScreenValidated(code);
      Statistics::SetWizardPairingMethod("PairingCode");
      UiSounds::Play(Sounds::Validation);
    });
  }
  if (ui::Button* back = roomNumberBackSpace.Get()) {
    back->OnClick.Subscribe(this, [this] {
      NumberRemove();
      UiSounds::Play(Sounds::PairingKeyBackspace);
    });
  }
  if (Element* keys = numbersCont.Get()) {
    for (PairingInputItem* key : keys->GetComponentsInChildren<PairingInputItem>(true)) {
      key->InitializePairingInput([this](int32_t digit) { NumberAdd(digit); });
    }
  }
}

std::string PairingContent::shownText() const { return shown_; }

void PairingContent::SetShown(std::string text) {
  shown_ = std::move(text);
  if (ui::Text* room = roomText.Get()) room->SetText(shown_);
}

void PairingContent::UpdateOkButton() {
  if (ui::Button* ok = okButton.Get()) ok->SetInteractable(static_cast<int32_t>(pairingCode_.size()) == MAX_DIGIT);
}

void PairingContent::NumberAdd(int32_t digit) {
  if (pairingCode_.size() > 5 || digit < 0 || digit > 9) return;
  const std::string text = std::to_string(digit);
  pairingCode_ += text;
  std::string shown = shown_ + text;
  // The hyphen comes right after digits two and four; the sixth digit gets none, as nothing
  // follows it.
  if (pairingCode_.size() <= 5 && pairingCode_.size() % 2 == 0) {
    hyphenColorString_ = "<color=" + hexColorHyphen + ">-</color>";
    shown += hyphenColorString_;
  }
  SetShown(std::move(shown));
  UpdateOkButton();
}

void PairingContent::NumberRemove() {
  if (shown_.empty()) return;
  std::string shown = shown_;
  // Only a hyphen's closing tag ends in '>'. From "12-" this drops the whole tag run, then the 2,
  // leaving "1"; from "12-3" only the 3 goes and the hyphen stays.
  if (shown.back() == '>' && shown.size() >= hyphenColorString_.size()) {
    shown.resize(shown.size() - hyphenColorString_.size());
  }
  if (!shown.empty()) shown.pop_back();
  if (!pairingCode_.empty()) pairingCode_.pop_back();
  SetShown(std::move(shown));
  UpdateOkButton();
}

}  // namespace kx
