#include "ui/components/load_scene.h"

#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace kx {

void LoadScene::Start() {
  if (sceneName.empty()) {
    log::Error("[LoadScene] No scene name set on " + name());
    return;
  }
  // An unknown name is reported by the engine.
  engine().LoadScene(sceneName);
}

}  // namespace kx
