/*
 * Keeps the number of shortcut groups in step with the number of shortcuts and makes the buttons
 * inside each group. The container reuses the groups it already has, found among its child
 * elements, and returns them as a list; the caller then asks each group for its buttons through
 * CreateButton.
 */
#include "console_screens/swipe/shortcut_groups.h"

#include "console_screens/buttons/simple_button.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/templates/template_library.h"

namespace kx {

std::vector<Element*> ActionContainerSwipeVersion::LiveGroups() const {
  std::vector<Element*> groups;
  for (Element* child : element()->children()) {
    // Groups on their way out can still be listed as children; counting them would leave too few
    // after a shrink followed by a growth.
    if (!child->IsDestroying() && child->GetComponent<GenericShortCut>()) groups.push_back(child);
  }
  return groups;
}

void ActionContainerSwipeVersion::SetListShortCutsContainer(int shorcutCount,
                                                           std::vector<GenericShortCut*>& containerList) {
  // Rounds up: 5 shortcuts give (5 + 3) / 4 = 2 groups, 4 give 7 / 4 = 1. Zero or a negative count
  // gives none.
  const size_t wanted = shorcutCount > 0 ? static_cast<size_t>((shorcutCount + kShortcutsPerGroup - 1) / kShortcutsPerGroup) : 0;
  std::vector<Element*> groups = LiveGroups();
  while (groups.size() < wanted) {
    Element* group = ui::TemplateLibrary::Default().Instantiate(GeneralShortcutContainer.name, element());
    if (!group || !group->GetComponent<GenericShortCut>()) {
      log::Error("ActionContainerSwipeVersion : cannot make a shortcut group from '" + GeneralShortcutContainer.name + "'");
      if (group) Element::Destroy(group);
      // Retrying the same template could loop forever, so the caller gets a shorter list instead.
      break;
    }
    group->SetActive(true);
    CurrentItem = group;
    groups.push_back(group);
  }
  // Surplus groups go from the end, so the first ones keep their order and buttons.
  while (groups.size() > wanted) {
    Element::Destroy(groups.back());
    groups.pop_back();
  }
  containerList.clear();
  for (Element* group : groups) {
    group->SetActive(true);
    containerList.push_back(group->GetComponent<GenericShortCut>());
  }
}

void ActionContainerSwipeVersion::AddItemInList(int numberItem, std::vector<GenericShortCut*>& containerList) {
  containerList.clear();
  std::vector<Element*> groups = LiveGroups();
  // Makes no groups: asking for 3 when 2 exist lists 2.
  for (int i = 0; i < numberItem && i < static_cast<int>(groups.size()); ++i) {
    groups[i]->SetActive(true);
    containerList.push_back(groups[i]->GetComponent<GenericShortCut>());
  }
}

SimpleButton* GenericShortCut::CreateButton(const OnCreated& onCreated, const LightJSON::JSONPtr& descriptor,
                                            bool refreshItemList) {
  if (refreshItemList) {
    for (auto& held : buttonList) {
      if (held) Element::Destroy(held->element());
    }
    buttonList.clear();
  }
  Element* made = ui::TemplateLibrary::Default().Instantiate(buttonTemplate.name, element());
  SimpleButton* button = made ? made->GetComponent<SimpleButton>() : nullptr;
  if (!button) {
    log::Error("GenericShortCut : the template '" + buttonTemplate.name + "' makes no command button");
    if (made) Element::Destroy(made);
    return nullptr;
  }
  // Listed before the callback runs, so `onCreated` already finds the button in buttonList.
  buttonList.emplace_back(button);
  if (onCreated) onCreated(button, descriptor);
  return button;
}

}  // namespace kx
