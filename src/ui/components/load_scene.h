// LoadScene: loads the top-level layout (scene) named sceneName as soon as
// it starts (a boot layout that hands over to the real first scene).
#pragma once

#include <string>

#include "platform/engine/component.h"

namespace kx {

class LoadScene : public Component {
 public:
  std::string sceneName;

 protected:
  void Start() override;
};

}  // namespace kx
