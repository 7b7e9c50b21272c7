/*
 * Drives the scene one frame at a time: Frame advances the clock, then runs starts, updates,
 * routines, late updates, rendering, destructions and a scene load in that fixed order. Components
 * sit in a flat registry of raw pointers whose slots are nulled on destruction and squeezed out
 * later by Compact, while the start and destroy queues hold weak references, so entries that died
 * meanwhile are skipped. Destroy and LoadScene, and Quit inside a frame, only record a request for
 * a later step. Between frames, SecondsToNextFrame says how long a driver may sleep and
 * AdvanceIdle accounts for the sleep.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/engine/engine_internal.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"

namespace kx {

namespace {
std::atomic<Engine*> g_current{nullptr};
std::atomic<int64_t> g_nextEngineId{1};
// Callbacks that keep creating work (a Start that adds a component whose
// Start adds another...) are cut off after this many rounds of one step.
constexpr int kMaxRounds = 64;
}  // namespace

// Zero or negative settings fall back to 60 frames per second and a third of a second. The
// exchange claims the single engine slot; when it throws, no destructor runs for this object, so
// the living engine keeps the slot.
Engine::Engine(EngineSettings settings)
    : id_(g_nextEngineId.fetch_add(1)), frameThread_(std::this_thread::get_id()), settings_(settings) {
  clock_.targetFrameRate = settings.targetFrameRate > 0 ? settings.targetFrameRate : 60;
  clock_.maximumDeltaTime = settings.maximumDeltaTime > 0 ? settings.maximumDeltaTime : 1.0 / 3.0;
  Engine* expected = nullptr;
  if (!g_current.compare_exchange_strong(expected, this)) {
    throw std::logic_error("Engine: another engine is alive");
  }
}

// The slot is released last, so OnDestroy callbacks run from here can still reach the engine
// through Current().
Engine::~Engine() {
  tearingDown_ = true;
  DestroyAllRoots();
  routines_.clear();
  g_current.store(nullptr);
}

Engine* Engine::Current() { return g_current.load(std::memory_order_acquire); }

bool Engine::IsFrameThread() const { return std::this_thread::get_id() == frameThread_; }

// --- frame -------------------------------------------------------------------

bool Engine::Frame(double realDeltaSeconds) {
  if (quit_) return false;
  // Returns true because false would tell the caller that the engine has quit.
  if (inFrame_) {
    log::Error("[Engine] Frame - called from inside a frame; ignored");
    return true;
  }
  inFrame_ = true;
  // The frame thread is whichever thread runs the frame, so the engine may be built on one thread
  // and driven from another.
  frameThread_ = std::this_thread::get_id();

  // NaN, infinite and negative deltas count as zero: the frame still runs, but no time passes.
  double real = (std::isfinite(realDeltaSeconds) && realDeltaSeconds > 0) ? realDeltaSeconds : 0;
  clock_.frameCount += 1;
  clock_.unscaledDeltaTime = real;
  // The cap applies after scaling and to scaled time only. A stall of 0.5 s at scale 1 with a cap
  // of 1/3 moves time by 0.333 but realtimeSinceStartup by 0.5.
  clock_.deltaTime = std::min(real * clock_.timeScale, clock_.maximumDeltaTime);
  clock_.time += clock_.deltaTime;
  clock_.realtimeSinceStartup += real;

  auto enter = [this](FramePhase phase) {
    phase_ = phase;
    ++step_;
  };
  // An exception from a handler ends here, so the later steps still run and inFrame_ gets cleared.
  auto raise = [](Event<>& event, const char* what) {
    try {
      event.Raise();
    } catch (const std::exception& e) {
      log::Error(std::string("[Engine] ") + what + " - a handler threw: " + e.what());
    } catch (...) {
      log::Error(std::string("[Engine] ") + what + " - a handler threw a non-standard exception");
    }
  };

  enter(FramePhase::Begin);
  raise(OnFrameBegin, "OnFrameBegin");
  enter(FramePhase::Start);
  RunStarts();
  enter(FramePhase::Update);
  RunUpdates(false);
  enter(FramePhase::Routines);
  RunRoutines(false);
  enter(FramePhase::LateUpdate);
  RunUpdates(true);
  enter(FramePhase::Render);
  raise(OnRender, "OnRender");
  enter(FramePhase::EndOfFrame);
  RunRoutines(true);
  enter(FramePhase::Destroy);
  RunDestroys();
  Compact();
  enter(FramePhase::SceneLoad);
  RunSceneLoad();
  phase_ = FramePhase::Idle;
  inFrame_ = false;

  // A quit asked for during the frame waits until here, when every step is done and inFrame_ is
  // clear, so teardown never happens under a running pass.
  if (quitRequested_) RunQuit();
  return !quit_;
}

double Engine::SecondsToNextFrame() const { return NextFrameDeadline(nullptr); }

std::vector<std::string> Engine::FrameDemands() const {
  std::vector<std::string> who;
  NextFrameDeadline(&who);
  return who;
}

// With `who`, goes on past the first demand and names every one of them.
double Engine::NextFrameDeadline(std::vector<std::string>* who) const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (quit_) return kNever;
  double soonest = kNever;
  // The result tells the call site whether to return now. Without a list the first demand settles
  // the answer at 0; with one, the scan continues to collect names.
  auto demand = [&](const std::string& what) {
    soonest = 0;
    if (who) who->push_back(what);
    return who == nullptr;  // stop at the first unless naming them all
  };
  if (quitRequested_ || !pendingScene_.empty() || !pendingStart_.empty() || !destroyElements_.empty() ||
      !destroyComponents_.empty()) {
    if (demand("engine: starts, destructions, a scene load or a quit")) return 0;
  }
  for (Component* c : registry_) {
    // The same test as in RunUpdates: a component that would get no Update cannot ask for a frame.
    // Those still waiting for Start are covered by the pendingStart_ check above.
    if (!c || !c->started_ || !c->activeAndEnabled_ || c->IsDestroying()) continue;
    double s = 0;
    try {
      s = c->IdleSeconds();
    } catch (...) {
      s = 0;
    }
    if (!(s > 0)) {  // NaN too: unknown means the next frame
      if (demand(detail::Describe(c))) return 0;
      continue;
    }
    soonest = std::min(soonest, s);
  }
  // Handlers get a pointer to this value. It starts at infinity, so if none writes to it, it sets
  // no limit; an exception counts as needing the next frame.
  double outside = kNever;
  try {
    OnIdleQuery.Raise(&outside);
  } catch (...) {
    outside = 0;
  }
  if (!(outside > 0)) {
    if (demand("work stepped outside the components (OnIdleQuery)")) return 0;
  } else {
    soonest = std::min(soonest, outside);
  }
  for (const auto& state : routines_) {
    if (state->finished || state->running) continue;
    const Component* owner = state->owner;
    // Routines of an inactive or dying owner do not keep the loop awake.
    if (!owner->activeAndEnabled_ || owner->IsDestroying()) continue;
    double s = 0;
    switch (state->wait) {
      case detail::WaitKind::Seconds:
        // The deadline is in scaled time, so the time scale is needed to turn it into real seconds
        // to sleep.
        s = RealSecondsUntil(state->until, clock_.time, clock_.timeScale);
        break;
      case detail::WaitKind::RealSeconds:
        // Already real time: until 12.5 with the clock at 12.0 leaves 0.5 s. A deadline that has
        // passed gives zero or less and becomes a demand below.
        s = state->until - clock_.realtimeSinceStartup;
        break;
      case detail::WaitKind::UntilWoken:
        // Whoever makes it true wakes the loop; one made true before the
        // wait began has no wake-up left to come, so it is asked here too.
        try {
          s = !state->predicate || state->predicate() ? 0 : kNever;
        } catch (...) {
          s = 0;  // the routine step reports it
        }
        break;
      case detail::WaitKind::None:
        continue;
      default:
        s = 0;  // a frame, a condition, the end of a frame
    }
    if (!(s > 0)) {
      if (demand("routine of " + detail::Describe(owner))) return 0;
      continue;
    }
    soonest = std::min(soonest, s);
  }
  return soonest;
}

// Adds time without a frame: frameCount and the deltas stay as they are, and the delta cap does
// not apply. After a 2 s sleep at 60 frames per second, the real-time driver passes about 1.983 s
// here and the remaining 0.017 s to Frame.
void Engine::AdvanceIdle(double realSeconds) {
  if (inFrame_ || !std::isfinite(realSeconds) || realSeconds <= 0) return;
  clock_.time += realSeconds * clock_.timeScale;
  clock_.realtimeSinceStartup += realSeconds;
}

void Engine::RunStarts() {
  for (int round = 0; !pendingStart_.empty(); ++round) {
    if (round == kMaxRounds) {
      log::Error("[Engine] Start - components keep adding components; the rest start next frame");
      return;
    }
    std::vector<WeakRef<Component>> batch;
    // Swapped out so that a Start which adds components appends to a fresh queue instead of the
    // list being walked. The next round picks those up within the same step.
    batch.swap(pendingStart_);
    for (const auto& ref : batch) {
      Component* c = ref.Get();
      if (!c) continue;
      // Cleared even when the start is skipped below: a component disabled before its Start can
      // then be queued again when it is next enabled.
      c->pendingStart_ = false;
      if (c->started_ || !c->activeAndEnabled_ || c->IsDestroying()) continue;
      // Set before the call, so a Start that throws is not repeated.
      c->started_ = true;
      Call(c, "Start", [c] { c->Start(); });
    }
  }
}

void Engine::RunUpdates(bool late) {
  // Components registered during the pass are past `count`; they have not
  // started either.
  const size_t count = registry_.size();
  for (size_t i = 0; i < count; ++i) {
    // Read again by index each time, since a callback that adds a component can reallocate the
    // registry. The state is also tested just before each call, because an earlier callback may
    // have disabled or destroyed this one.
    Component* c = registry_[i];
    if (!c || !c->started_ || !c->activeAndEnabled_ || c->IsDestroying()) continue;
    if (late) {
      Call(c, "LateUpdate", [c] { c->LateUpdate(); });
    } else {
      Call(c, "Update", [c] { c->Update(); });
    }
  }
}

// --- component bookkeeping -----------------------------------------------------

void Engine::Register(Component* component) {
  // Remembering the slot lets destruction clear it without a search. Compact must renumber
  // whenever slots move.
  component->registryIndex_ = registry_.size();
  registry_.push_back(component);
}

void Engine::QueueStart(Component* component) {
  if (component->started_ || component->pendingStart_) return;
  component->pendingStart_ = true;
  pendingStart_.emplace_back(component);
}

// Compares the wanted state with the current one, so calling it without a change does nothing. The
// flag flips before the callback, so a nested refresh from inside OnEnable or OnDisable sees the
// new state and does not repeat the callback.
void Engine::RefreshEnabled(Component* c) {
  bool want = !c->destroyed_ && c->enabled_ && c->element_->ActiveInHierarchy();
  if (want == c->activeAndEnabled_) return;
  c->activeAndEnabled_ = want;
  detail::NotifyStructure(c->element_);
  if (want) {
    QueueStart(c);
    Call(c, "OnEnable", [c] { c->OnEnable(); });
  } else {
    StopRoutinesOf(c);
    Call(c, "OnDisable", [c] { c->OnDisable(); });
  }
}

void Engine::RefreshSubtree(Element* element) {
  // Callbacks may add components or move children while this runs: walk by
  // index and over a snapshot of the children, skipping those moved away
  // (their move refreshed them).
  WeakRef<Element> self(element);
  for (size_t i = 0; self && i < element->components_.size(); ++i) {
    RefreshEnabled(element->components_[i].get());
  }
  if (!self) return;
  std::vector<WeakRef<Element>> kids;
  kids.reserve(element->children_.size());
  for (const auto& child : element->children_) kids.emplace_back(child.get());
  for (const auto& ref : kids) {
    Element* child = ref.Get();
    if (child && child->parent_ == element) RefreshSubtree(child);
  }
}

std::vector<std::unique_ptr<Element>>& Engine::SiblingsOf(Element* element) {
  return element->parent_ ? element->parent_->children_ : roots_;
}

// Hands ownership to the caller, or null when the element is not in the list. parent_ is left
// alone, so the caller must update it or free the element.
std::unique_ptr<Element> Engine::TakeFromSiblings(Element* element) {
  auto& siblings = SiblingsOf(element);
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [element](const std::unique_ptr<Element>& e) { return e.get() == element; });
  if (it == siblings.end()) return nullptr;
  std::unique_ptr<Element> owned = std::move(*it);
  siblings.erase(it);
  return owned;
}

// --- elements ------------------------------------------------------------------

Element* Engine::CreateElement(std::string name, Element* parent) {
  if (parent && parent->engine_ != this) {
    log::Error("[Engine] CreateElement - parent '" + parent->Path() + "' belongs to another engine; '" + name +
               "' becomes a root");
    parent = nullptr;
  }
  // Uses new because the constructor is private to Element and its friends, which make_unique is
  // not.
  std::unique_ptr<Element> owned(new Element(this, std::move(name)));
  Element* raw = owned.get();
  raw->parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(owned));
    detail::NotifyStructure(parent);
  } else {
    roots_.push_back(std::move(owned));
  }
  return raw;
}

std::vector<Element*> Engine::roots() const {
  std::vector<Element*> out;
  out.reserve(roots_.size());
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

Element* Engine::FindRoot(std::string_view name) const {
  for (const auto& r : roots_) {
    if (r->name() == name) return r.get();
  }
  return nullptr;
}

Element* Engine::Find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // "ui/menu/ok" looks for the root "ui", then "menu/ok" below it. Only the first root named "ui"
  // is tried, even if a later one has the path.
  size_t slash = path.find('/');
  Element* root = FindRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->FindPath(path.substr(slash + 1));
}

// --- destruction ---------------------------------------------------------------

void Engine::QueueDestroy(Element* element) {
  // Only this element is flagged; its descendants find out through IsDestroying, which looks up
  // the tree.
  element->destroyRequested_ = true;
  detail::NotifyStructure(element);
  destroyElements_.emplace_back(element);
}

void Engine::QueueDestroy(Component* component) {
  component->destroyRequested_ = true;
  destroyComponents_.emplace_back(component);
}

void Engine::RunDestroys() {
  for (int round = 0; !destroyElements_.empty() || !destroyComponents_.empty(); ++round) {
    if (round == kMaxRounds) {
      log::Error("[Engine] Destroy - destruction keeps asking for more; the rest waits for the next frame");
      return;
    }
    // Single components go before elements, so one queued along with its element is already gone
    // when the element's turn comes. Requests made by the callbacks land in the emptied queues and
    // run in the next round.
    std::vector<WeakRef<Component>> components;
    components.swap(destroyComponents_);
    for (const auto& ref : components) {
      if (Component* c = ref.Get()) DestroyComponentNow(c);
    }
    std::vector<WeakRef<Element>> elements;
    elements.swap(destroyElements_);
    for (const auto& ref : elements) {
      if (Element* e = ref.Get()) DestroyElementNow(e);
    }
  }
}

void Engine::DestroyComponentCallbacks(Component* c) {
  // Set first: from here lookups skip the component and RefreshEnabled cannot enable it again,
  // whatever the callbacks below do.
  c->destroyed_ = true;
  if (c->element_) ++c->element_->componentsVersion_;
  c->destroyRequested_ = true;
  if (c->activeAndEnabled_) {
    c->activeAndEnabled_ = false;
    StopRoutinesOf(c);
    Call(c, "OnDisable", [c] { c->OnDisable(); });
  }
  StopRoutinesOf(c);
  Call(c, "OnDestroy", [c] { c->OnDestroy(); });
  // Subscriptions and weak references outlast OnDestroy, so that callback can still use them.
  c->subscriptions_.Clear();
  c->MarkDead();
  // The slot is nulled, not erased, because a pass may be walking the registry by index. The
  // comparison guards against clearing a slot that now belongs to another component.
  if (c->registryIndex_ < registry_.size() && registry_[c->registryIndex_] == c) {
    registry_[c->registryIndex_] = nullptr;
    registryDirty_ = true;
  }
}

void Engine::DestroyComponentNow(Component* c) {
  if (!c->destroyed_) DestroyComponentCallbacks(c);
  // Erasing deletes the component: the element is read before.
  Element* element = c->element_;
  auto& list = element->components_;
  auto it = std::find_if(list.begin(), list.end(),
                         [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  if (it != list.end()) list.erase(it);
  // Counted a second time: the first change came when lookups began to skip the component, this
  // one when it left the list.
  ++element->componentsVersion_;
  detail::NotifyStructure(element);
}

// Returns whether this pass did anything new, in the whole subtree. The flags on elements and
// components keep a repeated pass from running a callback twice.
bool Engine::DestroyCallbacks(Element* element) {
  bool ran = false;
  if (!element->beingDestroyed_) {
    element->beingDestroyed_ = true;
    element->destroyRequested_ = true;
    ran = true;
  }
  // Parent's components first, then the children in order. Callbacks may add
  // components or children here; the caller repeats until nothing new ran.
  for (size_t i = 0; i < element->components_.size(); ++i) {
    Component* c = element->components_[i].get();
    if (!c->destroyed_) {
      DestroyComponentCallbacks(c);
      ran = true;
    }
  }
  // A copy, since a callback may add children and reallocate the list. Children added after the
  // copy are reached by the caller's next pass.
  std::vector<Element*> kids = element->children();
  // The call stands on the left of the "or": the other way round, the remaining children would be
  // skipped once ran is true.
  for (Element* child : kids) ran = DestroyCallbacks(child) || ran;
  return ran;
}

void Engine::DestroyElementNow(Element* element) {
  // A tree whose callbacks add nothing takes two passes: one that runs them and one that finds
  // nothing left.
  for (int round = 0; DestroyCallbacks(element); ++round) {
    if (round == kMaxRounds) {
      log::Error("[Engine] Destroy - '" + element->Path() + "' keeps growing while destroyed");
      break;
    }
  }
  // Everything below is now callback-free; mark it gone and free it.
  MarkTreeDead(element);
  // Detached before it is freed, so the sibling list does not hold an element whose destructor is
  // running.
  std::unique_ptr<Element> owned = TakeFromSiblings(element);
  owned.reset();
}

// Also marks components that got no callbacks because the round limit was hit, so no weak
// reference outlives the memory.
void Engine::MarkTreeDead(Element* element) {
  std::vector<Element*> stack{element};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    e->MarkDead();
    ++e->componentsVersion_;
    for (const auto& c : e->components_) {
      c->destroyed_ = true;
      c->MarkDead();
    }
    for (const auto& child : e->children_) stack.push_back(child.get());
  }
}

void Engine::DestroyAllRoots() {
  for (int round = 0; !roots_.empty(); ++round) {
    if (round == kMaxRounds) {
      log::Error("[Engine] DestroyAll - elements keep being created during destruction; freeing the rest");
      // Routines are stopped while their owners still exist; the trees are freed just after.
      for (const auto& s : routines_) StopState(*s);
      for (const auto& r : roots_) MarkTreeDead(r.get());
      registry_.clear();
      roots_.clear();
      break;
    }
    // Queued without checking for an earlier request. A root queued twice is harmless: once the
    // first entry frees it, the second reads null.
    for (Element* root : roots()) QueueDestroy(root);
    RunDestroys();
  }
  pendingStart_.clear();
  Compact();
}

// Must not run while a pass walks the registry by index, as entries shift: A, null, B becomes A,
// B, and B's index drops from 2 to 1.
void Engine::Compact() {
  if (registryDirty_) {
    registry_.erase(std::remove(registry_.begin(), registry_.end(), nullptr), registry_.end());
    for (size_t i = 0; i < registry_.size(); ++i) registry_[i]->registryIndex_ = i;
    registryDirty_ = false;
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::shared_ptr<detail::RoutineState>& s) { return s->finished; }),
                  routines_.end());
}

// --- scenes ------------------------------------------------------------------

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  scenes_[std::move(name)] = std::move(builder);
}

bool Engine::LoadScene(const std::string& name) {
  if (scenes_.find(name) == scenes_.end()) {
    log::Error("[SceneManager] LoadScene - unknown scene '" + name + "'");
    return false;
  }
  // Only noted here; the load happens in the last step of a frame. A second call before then
  // replaces the first.
  pendingScene_ = name;
  return true;
}

void Engine::RunSceneLoad() {
  if (pendingScene_.empty()) return;
  std::string name;
  // Emptied before the builder runs, so a LoadScene called by the builder is kept for the next
  // frame's load step.
  name.swap(pendingScene_);
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  SceneBuilder builder = it->second;  // the builder may register scenes
  for (Element* root : roots()) {
    if (!root->dontDestroyOnLoad_) Element::Destroy(root);
  }
  // The old roots are gone before the builder starts, so its lookups by name find only kept roots
  // and what it creates itself.
  RunDestroys();
  Compact();
  // Set before the builder runs and kept if it throws; whatever it had built by then stays in the
  // tree.
  activeScene_ = name;
  log::Info("[SceneManager] LoadScene - " + name);
  try {
    builder(*this);
  } catch (const std::exception& e) {
    log::Error("[SceneManager] LoadScene - the builder of '" + name + "' threw: " + e.what());
  } catch (...) {
    log::Error("[SceneManager] LoadScene - the builder of '" + name + "' threw a non-standard exception");
  }
  // Destructions requested while building are carried out now, not a frame later.
  RunDestroys();
  Compact();
}

// --- application ---------------------------------------------------------------

void Engine::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  // Disabled and inactive components are told as well; only destroyed ones are passed over.
  // Components added by a callback lie past count and are not told.
  const size_t count = registry_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = registry_[i];
    if (!c || c->destroyed_) continue;
    Call(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
  }
}

void Engine::Quit() {
  if (quit_ || quitting_) return;
  quitRequested_ = true;
  // Outside a frame the whole teardown happens before Quit returns.
  if (!inFrame_) RunQuit();
}

void Engine::RunQuit() {
  if (quit_ || quitting_) return;
  // Stops a Quit called from the callbacks below from starting a second teardown. quit_ follows
  // only when the roots are gone.
  quitting_ = true;
  const size_t count = registry_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = registry_[i];
    if (!c || c->destroyed_) continue;
    Call(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
  }
  // Every OnApplicationQuit has run by now, so those callbacks still saw the tree before this
  // teardown.
  DestroyAllRoots();
  quit_ = true;
  log::Info("[Engine] Quit - done");
}

}  // namespace kx
