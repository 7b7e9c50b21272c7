// LocalizedText: shows a string of the string table, by id, in the display
// language on a text view (the element's own Text unless set). The view's
// element is shown only while its text is not empty.
//
//   label->GetComponent<LocalizedText>()->SetLocId(7013);
//   label->GetComponent<LocalizedText>()->SetText("console name");  // not localized
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/widgets/text.h"

namespace kx {

class Engine;

class LocalizedText : public Component {
 public:
  static constexpr int32_t kNotLocalized = -1;

  int32_t locId = kNotLocalized;
  bool upperCase = false;
  // The text view; the element's own Text when unset.
  WeakRef<ui::Text> textView;

  // Sets the id and, when there is a view, shows its string.
  void SetLocId(int32_t id);
  // Shows the string of locId in the display language (nothing for
  // kNotLocalized).
  void SetText();
  // Shows `text` (drawn in capitals with upperCase); an empty text hides
  // the view's element.
  void SetText(const std::string& text);

  bool IsTextEmpty() const;
  bool isTextLocalized() const { return locId != kNotLocalized; }

  ui::Text* view() const;

  // Shows every active localized text again (after the display language or
  // the debug mode changed).
  static void RefreshAll(Engine& engine);

 protected:
  void OnEnable() override;

 private:
  // Set while SetText(text) shows its own element, whose OnEnable must not
  // replace the text being shown with the string of locId.
  bool _showing = false;
};

}  // namespace kx
