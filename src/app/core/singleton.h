// Singleton<T>: for component types that must exist even when the scene
// lacks them. T derives from Singleton<T> (and so from Component) and is
// default-constructible:
//
//   class GlobalRoutineHost : public Singleton<GlobalRoutineHost> {};
//   Singleton<GlobalRoutineHost>::Instance()->StartRoutine(...);
//
// Instance() finds the one T in the scene, or creates a persistent host
// element "(singleton) T" with a T on it. Once the app quits it gives null
// and creates nothing. The statics are per engine: a new engine (a new
// test) starts them afresh.
//
// Threading: Instance() takes _lock so that concurrent first uses make one
// instance, but the scene it looks in belongs to the frame thread: call it
// there.
#pragma once

#include <mutex>
#include <string>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/type_name.h"
#include "platform/engine/weak_ref.h"
#include "platform/log/log.h"

namespace kx {

template <class T>
class Singleton : public Component {
 public:
  static T* Instance();

  // True once the app began quitting (this engine).
  static bool ApplicationIsQuitting() {
    std::lock_guard<std::recursive_mutex> lock(_lock);
    SyncEngine();
    return applicationIsQuitting;
  }

 protected:
  Singleton() = default;

  // Called once, when the instance is first obtained through Instance().
  virtual void OnInit() { log::Info("Singleton<T>.OnInit - Type=" + ReadableTypeName<T>()); }

  // Derived classes overriding this must call Singleton<T>::OnApplicationQuit().
  void OnApplicationQuit() override {
    std::lock_guard<std::recursive_mutex> lock(_lock);
    SyncEngine();
    applicationIsQuitting = true;
    log::Info("[Singleton] OnApplicationQuit - " + name() +
              " instanceId=" + std::to_string(instanceId()));
  }

 private:
  // Resets the statics when a new engine replaced the one they described.
  static void SyncEngine() {
    Engine* engine = Engine::Current();
    int64_t id = engine ? engine->id() : 0;
    if (id != _engineId) {
      _engineId = id;
      _instance.Reset();
      applicationIsQuitting = false;
    }
  }

  static inline WeakRef<T> _instance;
  static inline std::recursive_mutex _lock;
  static inline bool applicationIsQuitting = false;
  static inline int64_t _engineId = 0;
  static inline bool _creating = false;  // T's Awake asking for itself
};

template <class T>
T* Singleton<T>::Instance() {
  static const std::string type = ReadableTypeName<T>();
  std::lock_guard<std::recursive_mutex> lock(_lock);
  SyncEngine();
  Engine* engine = Engine::Current();
  if (applicationIsQuitting || !engine || engine->isQuitting()) {
    log::Warning("[Singleton] Instance '" + type +
                 "' already destroyed on application quit. Won't create again - returning null.");
    return nullptr;
  }
  if (!_instance) {
    auto found = engine->FindObjectsOfType<T>();
    _instance = found.empty() ? nullptr : found.front();
    if (found.size() > 1) {
      log::Error(
          "[Singleton] Something went really wrong  - there should never be more than 1 "
          "singleton! Reopenning the scene might fix it.");
      return _instance.Get();
    }
    if (!_instance) {
      if (_creating) {
        log::Error("[Singleton] Instance '" + type + "' asked for while it is being created; returning null.");
        return nullptr;
      }
      Element* host = engine->CreateElement("(singleton) " + type);
      host->DontDestroyOnLoad();
      _creating = true;
      T* created = host->AddComponent<T>();
      _creating = false;
      _instance = created;
      log::Info("[Singleton] An instance of " + type + " is needed in the scene, so '" +
                host->name() + "' was created with DontDestroyOnLoad.");
    } else {
      log::Info("[Singleton] Using instance already created: " + _instance->element()->name());
    }
    static_cast<Singleton<T>*>(_instance.Get())->OnInit();
  }
  return _instance.Get();
}

}  // namespace kx
