/*
 * Builds the carousel's rows, items and actions from the JSON description in one walk from top to
 * bottom. Blank commands are filled into the JSON first, and each action model then keeps a
 * pointer to its own JSON entry. The command is taken from that entry only when UserData is first
 * called, so the entries must keep their commands until then. Missing or wrongly typed lists read
 * as empty, which gives a model without those children.
 */
#include "console_screens/older_games/carousel/console_carousel_model_builder.h"

#include "localization/string_processor.h"
#include "network/protocol/json_parse_helper.h"
#include "network/protocol/json_read.h"

namespace kx {
namespace {

using LightJSON::JSONList;
using protocol::HasMember;
using protocol::Member;
using protocol::ReadBool;
using protocol::ReadInt;
using protocol::ReadText;

// The elements of `key` when it is an array; anything else reads as none.
const JSONList& ArrayOf(const LightJSON::JSONPtr& object, std::string_view key) {
  // The shared empty list allows a return by reference. Otherwise the reference points into the
  // description, so the caller must keep that alive and leave the array in place while looping.
  static const JSONList kEmpty;
  LightJSON::JSONPtr list = Member(object, key);
  return list && list->IsArray() ? list->Elements() : kEmpty;
}

// A text member without a copy (the description outlives the build); other
// kinds read as the protocol reads them.
std::string TextOf(const LightJSON::JSONPtr& object, std::string_view key) {
  LightJSON::JSONPtr value = Member(object, key);
  if (value && value->IsString()) return value->StringValue();
  return ReadText(object, key);
}

std::string WithoutMarkers(const LightJSON::JSONPtr& object, std::string_view key) {
  LightJSON::JSONPtr value = Member(object, key);
  if (value && value->IsString()) return StringProcessor::removeMarkers(value->StringValue());
  return StringProcessor::removeMarkers(ReadText(object, key));
}

// Whether the phone has a command to fill in among the item's actions.
bool HasBlankCommand(const LightJSON::JSONPtr& item) {
  for (const LightJSON::JSONPtr& action : ArrayOf(item, "actions")) {
    LightJSON::JSONPtr command = Member(action, "command");
    // An absent command is not a blank one: only a command that is present and empty counts.
    if (!command) continue;
    if (command->IsString() ? command->StringValue().empty() : ReadText(action, "command").empty()) return true;
  }
  return false;
}

// The pointers need no null checks, since the build functions return a new object for each entry.
bool AnyActionTitled(const CarouselModel& model) {
  for (const auto& row : model.Rows) {
    for (const auto& item : row->Items) {
      for (const auto& action : item->Actions) {
        if (!action->Title.empty()) return true;
      }
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<CarouselModel> ConsoleCarouselModelBuilder::BuildModel(const JSONPtr& mainCarousel) {
  // Must come before any UserData call: a command already read from an action is cached and would
  // miss the text filled in here.
  InjectActionCommands(mainCarousel);
  auto model = std::make_shared<CarouselModel>();
  // Unlike an item, a carousel that does not say whether it is enabled counts as enabled.
  model->IsEnabled = HasMember(mainCarousel, "isEnabled") ? ReadBool(mainCarousel, "isEnabled") : true;
  const JSONList& rows = ArrayOf(mainCarousel, "rows");
  model->Rows.reserve(rows.size());
  for (const JSONPtr& row : rows) model->Rows.push_back(BuildRowModel(row));
  // Titles are checked on the built model: a row without "items" simply
  // has none here, where the protocol helper would refuse the whole
  // description.
  model->HasVisibleActions = ReadBool(mainCarousel, "hasVisibleActions") && AnyActionTitled(*model);
  LightJSON::JSONPtr texts = Member(mainCarousel, "localizedTexts");
  if (texts && texts->IsObject()) {
    for (const auto& [key, value] : texts->Children()) {
      model->LocalizedStrings[key] = value ? value->AsString() : std::string();
    }
  }
  return model;
}

std::shared_ptr<RowModel> ConsoleCarouselModelBuilder::BuildRowModel(const JSONPtr& row) {
  auto model = std::make_shared<RowModel>();
  model->Title = WithoutMarkers(row, "title");
  const JSONList& items = ArrayOf(row, "items");
  model->Items.reserve(items.size());
  // One model per entry, even for an entry that is not an object, so positions in the model equal
  // those in the JSON that InjectActionCommands counts.
  for (const JSONPtr& item : items) model->Items.push_back(BuildItemModel(item));
  return model;
}

std::shared_ptr<ItemModel> ConsoleCarouselModelBuilder::BuildItemModel(const JSONPtr& item) {
  auto model = std::make_shared<ItemModel>();
  model->Title = WithoutMarkers(item, "title");
  model->ImageURI = TextOf(item, "image");
  // An item that does not say it is enabled is shown disabled.
  model->IsEnabled = ReadBool(item, "isEnabled");
  // The number is cast unchecked, so a value without an enumerator is kept as it is: 7 would
  // differ from None and show as locked.
  model->LockStatus = static_cast<LockType>(ReadInt(item, "isLocked"));
  model->UnlimitedStatus = static_cast<UnlimitedType>(ReadInt(item, "unlimited"));
  model->Stars = ReadInt(item, "stars");
  model->New = ReadBool(item, "new");
  model->Favorite = ReadBool(item, "favorite");
  const JSONList& actions = ArrayOf(item, "actions");
  model->Actions.reserve(actions.size());
  for (const JSONPtr& action : actions) model->Actions.push_back(BuildActionModel(action));
  return model;
}

std::shared_ptr<ActionModel> ConsoleCarouselModelBuilder::BuildActionModel(const JSONPtr& action) {
  auto model = std::make_shared<ActionModel>();
  model->Title = WithoutMarkers(action, "title");
  // The action's description stays as the game sent it (commands filled in).
  model->SetDescription(action);
  return model;
}

const LightJSON::JSONPtr& ActionModel::UserData() const {
  // A set description means the command is not read yet. The first call reads it and drops the
  // description, and later calls return the stored result, even a null one. The returned reference
  // shows the new value after a setter runs.
  if (description_) {
    userData_ = JSONParseHelper::GetActionCommand(description_);
    description_ = nullptr;
  }
  return userData_;
}

void ActionModel::SetUserData(LightJSON::JSONPtr command) {
  userData_ = std::move(command);
  // Without this the next UserData call would overwrite the given command with the one from the
  // description.
  description_ = nullptr;
}

void ActionModel::SetDescription(LightJSON::JSONPtr action) {
  description_ = std::move(action);
  // Drops a command read from an earlier description.
  userData_ = nullptr;
}

void ConsoleCarouselModelBuilder::InjectActionCommands(const JSONPtr& mainCarousel) {
  const JSONList& rows = ArrayOf(mainCarousel, "rows");
  for (size_t r = 0; r < rows.size(); ++r) {
    const JSONList& items = ArrayOf(rows[r], "items");
    for (size_t i = 0; i < items.size(); ++i) {
      // Items without a blank command are left untouched.
      if (!items[i] || !items[i]->IsObject() || !HasBlankCommand(items[i])) continue;
      // Positions count from zero: the third item of the second row gets 1 and 2.
      JSONParseHelper::FillActionsCommand(items[i], static_cast<int32_t>(r), static_cast<int32_t>(i));
    }
  }
}

}  // namespace kx
