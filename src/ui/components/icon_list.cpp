/*
 * Searches the icons in list order by exact name, so the first of two entries with the same name
 * wins.
 */
#include "ui/components/icon_list.h"

#include "platform/log/log.h"

namespace kx {

bool IconList::SelectIcon(std::string_view iconName) {
  for (const IconDescriptor& icon : Icons) {
    if (icon.Name != iconName) continue;
    if (ui::Image* image = TargetImage.Get()) {
      image->SetTexture(icon.IconTexture);
    } else {
      log::Error("[IconList] SelectIcon - no target image for '" + std::string(iconName) + "'");
    }
    // True means the name was found, even when there was no image to show it on.
    return true;
  }
  log::Error("No icon found matching the name '" + std::string(iconName) + "'");
  return false;
}

}  // namespace kx
