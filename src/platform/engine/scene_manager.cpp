/*
 * Forwards scene calls to Engine::Current(), looked up anew each time, and keeps no state of its
 * own. Without an engine, registering and loading log an error, while the active name is just
 * empty.
 */
#include "platform/engine/scene_manager.h"

#include "platform/log/log.h"

namespace kx {

void SceneManager::RegisterScene(std::string name, SceneBuilder builder) {
  // A registration made without an engine is dropped, not kept for a later one.
  if (Engine* engine = Engine::Current()) {
    engine->RegisterScene(std::move(name), std::move(builder));
  } else {
    log::Error("[SceneManager] RegisterScene - no engine");
  }
}

bool SceneManager::LoadScene(const std::string& name) {
  if (Engine* engine = Engine::Current()) return engine->LoadScene(name);
  log::Error("[SceneManager] LoadScene - no engine");
  return false;
}

std::string SceneManager::ActiveSceneName() {
  Engine* engine = Engine::Current();
  return engine ? engine->activeSceneName() : std::string();
}

}  // namespace kx
