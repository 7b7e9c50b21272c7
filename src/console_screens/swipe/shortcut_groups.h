// The shortcut area under a pad: ActionContainerSwipeVersion holds one group
// container per four shortcuts (made from its group template), and each
// group (GenericShortCut) holds the command buttons made from its button
// template. The builder fills the buttons (ButtonCommandHandling).
//
// Components of the templates; the containers and buttons they create are
// children of their elements. Frame thread only.
#pragma once

#include <functional>
#include <vector>

#include "json/json.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/templates/component_registry.h"

namespace kx {

class SimpleButton;
class GenericShortCut;

inline constexpr int kShortcutsPerGroup = 4;

class ActionContainerSwipeVersion : public Component {
 public:
  ui::TemplateName GeneralShortcutContainer;
  // The last group container created.
  WeakRef<Element> CurrentItem;

  // Leaves exactly ceil(shorcutCount / 4) group containers under this
  // element (making or destroying the difference) and lists them in order.
  void SetListShortCutsContainer(int shorcutCount, std::vector<GenericShortCut*>& containerList);
  // The first `numberItem` group containers, activated.
  void AddItemInList(int numberItem, std::vector<GenericShortCut*>& containerList);

  // Group containers not being destroyed, in child order.
  std::vector<Element*> LiveGroups() const;
};

class GenericShortCut : public Component {
 public:
  using OnCreated = std::function<void(SimpleButton*, const LightJSON::JSONPtr&)>;

  ui::TemplateName buttonTemplate;
  std::vector<WeakRef<SimpleButton>> buttonList;

  // With `refreshItemList` the buttons held so far go first; then a new
  // button is made from the template, kept and handed to `onCreated`.
  SimpleButton* CreateButton(const OnCreated& onCreated, const LightJSON::JSONPtr& descriptor, bool refreshItemList);
};

enum class ShortcutType : int32_t { NONE = 0, GENERIC = 1 };

// A shortcut slot of a fixed kind; the kind carries no button of its own.
class SpecificShortCut : public Component {
 public:
  ShortcutType sorcutType = ShortcutType::NONE;
  SimpleButton* SetSorcutInfo(const LightJSON::JSONPtr& /*shortCutSet*/) { return nullptr; }
};

}  // namespace kx
