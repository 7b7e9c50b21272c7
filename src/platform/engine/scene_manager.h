// Static access to the current engine's scenes. A scene is a builder that
// creates elements; loading one replaces every root not kept with
// DontDestroyOnLoad, at the end of the frame.
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace kx {

class SceneManager {
 public:
  static void RegisterScene(std::string name, SceneBuilder builder);
  static bool LoadScene(const std::string& name);
  static std::string ActiveSceneName();
};

}  // namespace kx
