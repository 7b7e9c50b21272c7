/*
 * Builds an action from its JSON description, with class and title required, the command text
 * parsed by JSONParseHelper and the setup flag optional.
 */
#include "network/protocol/item_action.h"

#include <stdexcept>

#include "localization/string_processor.h"
#include "network/protocol/json_parse_helper.h"

namespace kx {

namespace {

std::string TextOf(const LightJSON::JSONPtr& value) { return value ? value->AsString() : std::string(); }

}  // namespace

ItemAction::ItemAction(const LightJSON::JSONPtr& action) {
  if (!action) throw std::logic_error("An action has no value");
  const LightJSON::JSON& json = *action;
  factoryClass = TextOf(json["__class"]);
  title = StringProcessor::removeMarkers(TextOf(json["title"]));
  command = JSONParseHelper::GetActionCommand(action);
  // GetField tolerates absence, unlike the indexing above, so the flag then keeps its default.
  if (LightJSON::JSONPtr changing = json.GetField("isChangingSetup")) isChangingSetup = changing->AsBool();
}

}  // namespace kx
