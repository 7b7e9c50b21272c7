// IconList: switches the picture of one image between named icons
// ("show", "enter", "play", ...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/render/texture.h"

namespace kx {

struct IconDescriptor {
  std::string Name;
  ui::TexturePtr IconTexture;
};

class IconList : public Component {
 public:
  WeakRef<ui::Image> TargetImage;
  std::vector<IconDescriptor> Icons;

  // Shows the first icon named `iconName`; without one the image is left
  // as it is and an error is logged. False then.
  bool SelectIcon(std::string_view iconName);
};

}  // namespace kx
