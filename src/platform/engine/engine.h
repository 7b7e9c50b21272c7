// Engine: the world. Owns the root elements and runs one frame at a time;
// a driver (HeadlessDriver, RealTimeDriver) calls Frame() with the time.
//
// Frame(realDelta), in order:
//   1. Clock: frameCount+1, unscaledDeltaTime = realDelta, deltaTime =
//      min(realDelta * timeScale, maximumDeltaTime), time and
//      realtimeSinceStartup advance.
//   2. OnFrameBegin event (input pumping).
//   3. Start: Start() of every component waiting for it (repeated until none
//      waits, so components created by a Start start too).
//   4. Update() of every started, enabled and active component, in creation
//      order. Components created during this step are not updated this frame.
//   5. Routines waiting on WaitFrame / WaitSeconds / WaitRealSeconds /
//      WaitUntil resume, in start order.
//   6. LateUpdate(), like Update.
//   7. OnRender event (drawing).
//   8. Routines waiting on WaitEndOfFrame resume.
//   9. Deferred destruction (Element::Destroy / Component::Destroy of this
//      frame, including destructions asked for during this step).
//  10. A pending scene load: every root not kept with DontDestroyOnLoad is
//      destroyed, then the scene's builder runs.
//  11. A pending Quit.
// An element destroyed during a frame is still there (and findable) until
// step 9, but its components get no more Update, LateUpdate or routine steps.
//
// One engine is alive at a time (the constructor throws std::logic_error if
// another exists); Engine::Current() is it. Tests make a fresh one per test.
//
// Threading: everything here belongs to the frame thread (the thread that
// runs Frame()), except Current(), IsFrameThread() and the thread-safe parts
// of the events.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"

namespace kx {

namespace detail {
struct RoutineState;
}

struct EngineSettings {
  int targetFrameRate = 60;
  // deltaTime never exceeds this, so a stall does not make scaled time jump.
  double maximumDeltaTime = 1.0 / 3.0;
};

struct Clock {
  double deltaTime = 0;
  double unscaledDeltaTime = 0;
  double time = 0;
  double realtimeSinceStartup = 0;
  int64_t frameCount = 0;
  int targetFrameRate = 60;
  double timeScale = 1;
  double maximumDeltaTime = 1.0 / 3.0;
};

enum class FramePhase : int32_t {
  Idle = 0,
  Begin = 1,
  Start = 2,
  Update = 3,
  Routines = 4,
  LateUpdate = 5,
  Render = 6,
  EndOfFrame = 7,
  Destroy = 8,
  SceneLoad = 9,
};

using SceneBuilder = std::function<void(class Engine&)>;

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  // Destroys every element (OnDisable/OnDestroy; no OnApplicationQuit).
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current();
  // Unique per engine over the process lifetime (statics keyed on it reset
  // when a new engine starts).
  int64_t id() const { return id_; }
  bool IsFrameThread() const;

  // --- frame ---
  // Runs one frame (order above). Returns false, doing nothing, once the
  // engine has quit. Not re-entrant.
  bool Frame(double realDeltaSeconds);
  FramePhase phase() const { return phase_; }
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  // Between frames: real seconds from the current clock until a frame has
  // something to do (a component's IdleSeconds, a routine's wait, pending
  // starts, destructions, scene loads, a quit); 0: the next frame, infinity:
  // nothing is due until an outside wake-up.
  double SecondsToNextFrame() const;
  // What asks for the next frame, one line each (component type and
  // element, routines, the engine's own work); for diagnostics.
  std::vector<std::string> FrameDemands() const;
  // Between frames: moves the clock on by `realSeconds` in which no frame
  // ran because none was due, as if empty frames had run (scaled time
  // advances with the time scale, not capped by maximumDeltaTime).
  void AdvanceIdle(double realSeconds);
  Event<> OnFrameBegin;
  Event<> OnRender;
  // Raised between frames while the loop asks how long it may sleep, for
  // work that no component's Update does (what an OnFrameBegin subscriber
  // steps, such as tweens): a handler lowers *seconds to what that work
  // needs (0: the next frame). Starts at infinity.
  Event<double*> OnIdleQuery;

  // --- elements ---
  // A new active element, last child of `parent` (null: a new root).
  Element* CreateElement(std::string name, Element* parent = nullptr);
  std::vector<Element*> roots() const;
  size_t rootCount() const { return roots_.size(); }
  // First root named `name`.
  Element* FindRoot(std::string_view name) const;
  // "root/child/...", starting with a root's name.
  Element* Find(std::string_view path) const;
  // Live components of type T (not being destroyed) in creation order.
  // Without `includeInactive` only enabled ones on elements active in the
  // hierarchy.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : registry_) {
      if (!c || c->destroyed_ || c->IsDestroying()) continue;
      if (!includeInactive && !c->isActiveAndEnabled()) continue;
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }

  // --- scenes (SceneManager forwards here) ---
  void RegisterScene(std::string name, SceneBuilder builder);
  // Takes effect at the end of the current frame (or of the next frame when
  // called outside one). Unknown names log an error and return false. The
  // last request of a frame wins.
  bool LoadScene(const std::string& name);
  const std::string& activeSceneName() const { return activeScene_; }

  // --- application ---
  // On a change, calls OnApplicationPause(paused) on every live component.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  // Sets isQuitting(), calls OnApplicationQuit on every live component, then
  // destroys every element. Inside a frame this happens at its end; outside,
  // at once. Afterwards Frame() returns false.
  void Quit();
  // True from Quit() (and while the engine is being torn down) on.
  bool isQuitting() const { return quitting_ || tearingDown_; }
  bool hasQuit() const { return quit_; }
  Application& application() { return application_; }

 private:
  friend class Element;
  friend class Component;
  double NextFrameDeadline(std::vector<std::string>* who) const;
  friend struct detail::RoutineState;
  friend void detail::SetWait(Routine::Handle, detail::WaitKind, double, std::function<bool()>);

  // Component bookkeeping (element.cpp / component.cpp).
  void Register(Component* component);
  void RefreshEnabled(Component* component);
  void RefreshSubtree(Element* element);
  void QueueStart(Component* component);
  void QueueDestroy(Element* element);
  void QueueDestroy(Component* component);
  std::unique_ptr<Element> TakeFromSiblings(Element* element);
  std::vector<std::unique_ptr<Element>>& SiblingsOf(Element* element);

  // Frame steps.
  void RunStarts();
  void RunUpdates(bool late);
  void RunRoutines(bool endOfFrame);
  void RunDestroys();
  void RunSceneLoad();
  void RunQuit();
  void DestroyElementNow(Element* element);
  void DestroyComponentNow(Component* component);
  bool DestroyCallbacks(Element* element);
  void DestroyComponentCallbacks(Component* component);
  void DestroyAllRoots();
  static void MarkTreeDead(Element* element);
  void Compact();

  // Routines (routine.cpp).
  RoutineHandle StartRoutineFor(Component* owner, Routine routine);
  void StopRoutine(Component* owner, const RoutineHandle& handle);
  void StopRoutinesOf(Component* owner);
  void StopState(detail::RoutineState& state);
  void Resume(const std::shared_ptr<detail::RoutineState>& state);

  template <class Fn>
  void Call(Component* component, const char* what, Fn&& fn);

  int64_t id_;
  std::thread::id frameThread_;
  EngineSettings settings_;
  Clock clock_;
  FramePhase phase_ = FramePhase::Idle;
  uint64_t step_ = 0;  // increments on entering each phase
  bool inFrame_ = false;
  Application application_;

  std::vector<std::unique_ptr<Element>> roots_;
  std::vector<Component*> registry_;  // creation order; null once destroyed
  bool registryDirty_ = false;
  std::vector<WeakRef<Component>> pendingStart_;
  std::vector<WeakRef<Element>> destroyElements_;
  std::vector<WeakRef<Component>> destroyComponents_;
  std::vector<std::shared_ptr<detail::RoutineState>> routines_;
  uint64_t nextRoutineId_ = 1;

  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::string activeScene_;
  std::string pendingScene_;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool quitting_ = false;
  bool tearingDown_ = false;
  bool quit_ = false;
};

}  // namespace kx
