// BackgroundImage: a full-screen background drawn for a 1024-pixel square,
// scaled once at start so that it covers the screen's longer side.
#pragma once

#include "platform/engine/component.h"

namespace kx {

class BackgroundImage : public Component {
 public:
  // max(width, height) / 1024 / scaleFactor (1 for a factor of 0 or less).
  static float ScaleFor(int screenWidth, int screenHeight, float scaleFactor);

 protected:
  void Start() override;
};

}  // namespace kx
