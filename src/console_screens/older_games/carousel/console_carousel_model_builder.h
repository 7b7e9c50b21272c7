// Turns the game's "mainCarousel" description into a CarouselModel. The
// description is changed in place first: every action whose command the
// game left as an empty text gets the validate-action command of its own
// position, so that every action of a console carousel carries a command.
//
// Stateless; frame thread (the model it returns belongs to the caller).
#pragma once

#include <memory>

#include "console_screens/older_games/carousel/carousel_model.h"
#include "json/json.h"

namespace kx {

class ConsoleCarouselModelBuilder {
 public:
  using JSONPtr = LightJSON::JSONPtr;

  static std::shared_ptr<CarouselModel> BuildModel(const JSONPtr& mainCarousel);

  static std::shared_ptr<RowModel> BuildRowModel(const JSONPtr& row);
  static std::shared_ptr<ItemModel> BuildItemModel(const JSONPtr& item);
  static std::shared_ptr<ActionModel> BuildActionModel(const JSONPtr& action);
  static void InjectActionCommands(const JSONPtr& mainCarousel);
};

}  // namespace kx
