// One action of an item, lobby coach, start button or pause slider, as the
// game describes it in an "actions" array.
#pragma once

#include <string>

#include "json/json.h"

namespace kx {

class ItemAction {
 public:
  // Throws std::out_of_range when "__class" or "title" is missing, and
  // std::logic_error when `action` is not an object: the game always sends
  // both, and callers treat a description without them as broken.
  explicit ItemAction(const LightJSON::JSONPtr& action);

  std::string factoryClass;
  // Display markers removed.
  std::string title;
  // The parsed command; no value when its text is empty or not JSON.
  LightJSON::JSONPtr command;
  bool isChangingSetup = false;
};

}  // namespace kx
