// ConsoleCarouselController: keeps the game informed of what the player
// focuses and triggers on a mirrored carousel, and applies the game's own
// focus (its preselection) without sending it back. It remembers the focus
// that the game is known to have and sends only changes from it.
//
// A component added by the screen builder next to the screen's Carousel,
// living and dying with the screen. Frame thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "console_screens/older_games/carousel/carousel_model.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "ui/console_screen_parts.h"

namespace kx {

class Carousel;

class ConsoleCarouselController : public Component, public IConsoleFocusTarget {
 public:
  WeakRef<Carousel> carousel;
  int32_t consoleFocusedRow = 0;
  int32_t consoleFocusedItem = 0;
  int32_t consoleFocusedAction = 0;

  void OnConsoleFocusMessage(int32_t rowIndex, int32_t itemIndex, int32_t actionIndex) override;

  void OnRowFocused(const std::shared_ptr<RowModel>& rowModel, int index);
  void OnItemFocused(const std::shared_ptr<ItemModel>& itemModel, int index);
  void OnActionFocused(const std::shared_ptr<ActionModel>& actionModel, int index);
  void OnActionTriggered(const std::shared_ptr<ActionModel>& actionModel, int index);

 protected:
  void Awake() override;
};

}  // namespace kx
