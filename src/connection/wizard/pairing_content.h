// The pairing-code keypad's behaviour: digit keys append (at most six), the
// backspace removes the last digit with its hyphen, OK hands the code to the
// connection manager; the typed code is shown with a grey hyphen after the
// second and fourth digit. Each key plays its own sound.
//
// Components on the keypad popup (PairingContent) and on each digit key
// (PairingInputItem), added by the builder. Frame thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Button;
class Text;
}  // namespace kx::ui

namespace kx {

class PairingInputItem : public Component {
 public:
  WeakRef<ui::Text> numberTxt;
  void InitializePairingInput(std::function<void(int32_t)> callback);
  // What a tap does: the label's digit to the callback, then its sound.
  void Pressed();

 private:
  std::function<void(int32_t)> callback_;
};

class PairingContent : public Component {
 public:
  static constexpr int32_t MAX_DIGIT = 6;

  WeakRef<ui::Text> roomText;
  WeakRef<ui::Button> roomNumberBackSpace;
  WeakRef<ui::Button> okButton;
  WeakRef<Element> numbersCont;
  std::string hexColorHyphen = "#808080ff";

  void NumberAdd(int32_t digit);
  void NumberRemove();
  const std::string& pairingCode() const { return pairingCode_; }
  std::string shownText() const;

 protected:
  // The button subscriptions belong to this component and end with it.
  void Start() override;

 private:
  void SetShown(std::string text);
  void UpdateOkButton();

  std::string pairingCode_;
  std::string shown_;
  std::string hyphenColorString_;
};

}  // namespace kx
