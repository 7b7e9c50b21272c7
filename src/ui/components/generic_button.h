// GenericButton: a button whose label is a string of the string table;
// builders set the id once they know which action the button carries.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "ui/components/localized_text.h"

namespace kx {

class GenericButton : public Component {
 public:
  // The label; the first LocalizedText at or below the element when unset.
  WeakRef<LocalizedText> localizedText;

  void SetLocID(int32_t locId);
};

}  // namespace kx
