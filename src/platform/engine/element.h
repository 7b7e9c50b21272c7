// Element: a node of the scene tree. The engine owns the root elements, each
// element owns its children and its components; hold them elsewhere only as
// WeakRef (raw pointers only within one call).
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/weak_ref.h"

namespace kx {

class Engine;
class Element;

// Told about an element whose children or components changed: a child added,
// moved, reordered or queued for destruction, a component added, destroyed,
// enabled or disabled. Lets a layer above the engine (the interface's layout)
// keep what it worked out from the tree until that part of the tree changes.
// One listener per process, set once at start-up; frame thread only.
using StructureListener = void (*)(Element* element);
void SetStructureListener(StructureListener listener);
namespace detail {
void NotifyStructure(Element* element);
}  // namespace detail

class Element : public Object {
 public:
  ~Element() override;

  Engine& engine() const { return *engine_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Empty means untagged.
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  // "root/child/this", for log lines.
  std::string Path() const;

  // --- activation ---
  void SetActive(bool active);
  bool activeSelf() const { return activeSelf_; }
  // Active itself and every ancestor active.
  bool ActiveInHierarchy() const;

  // --- hierarchy ---
  Element* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  Element* GetChild(size_t index) const;
  // Children in order (a copy: safe to change the tree while walking it).
  std::vector<Element*> children() const;
  Element* CreateChild(std::string name);
  // Moves this element under `parent` (null: becomes a root) at `index`
  // (-1 or past the end: last). Refused, with an error line, when `parent` is
  // this element or one of its descendants, or belongs to another engine.
  // Components are enabled or disabled as the new hierarchy requires.
  void SetParent(Element* parent, int index = -1);
  // Position among its siblings (roots: among the roots).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the valid range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(INT32_MAX); }

  // Lookups see inactive elements and elements being destroyed.
  // Direct child named `name` (the first one).
  Element* Find(std::string_view name) const;
  // Path of names below this element: "a/b/c". Empty segments are skipped.
  Element* FindPath(std::string_view path) const;
  // First descendant named `name`, depth first, in child order.
  Element* FindDeep(std::string_view name) const;

  // --- components ---
  // Constructs T(args...), attaches it, calls Awake, then OnEnable when the
  // element is active in the hierarchy. T derives from Component.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  // Lookups skip components already destroyed, but see ones being destroyed.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&out](T* t) { out.push_back(t); });
    return out;
  }
  // GetComponents without building a list (what the per-frame passes use).
  // Components added by `visit` are visited too.
  template <class T, class Visit>
  void ForEachComponent(Visit&& visit) const {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c)) visit(t);
    }
  }
  // This element first, then its descendants depth first. Without
  // `includeInactive` only elements active in the hierarchy are searched.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(includeInactive, out);
    return out;
  }
  // This element first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const Element* e = this; e; e = e->parent_) {
      if (T* t = e->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  size_t componentCount() const { return components_.size(); }
  // Changes whenever a component is added, destroyed or removed, so what is
  // worked out from the components can be kept until then.
  uint64_t componentsVersion() const { return componentsVersion_; }

  // --- destruction ---
  // Deferred to the end of the frame: then the element, its children and all
  // their components are destroyed, each callback once. Null-safe.
  static void Destroy(Element* element);
  // True from Destroy of it or of an ancestor until it is gone.
  bool IsDestroying() const;

  // Keeps this root across scene loads (set on a child it takes effect only
  // if the child becomes a root; a warning says so).
  void DontDestroyOnLoad();
  bool keptAcrossScenes() const { return dontDestroyOnLoad_; }

 private:
  friend class Engine;
  friend class Component;

  Element(Engine* engine, std::string name);
  void Attach(std::unique_ptr<Component> component);
  template <class T>
  void CollectInChildren(bool includeInactive, std::vector<T*>& out) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (const auto& child : children_) child->CollectInChildren<T>(includeInactive, out);
  }

  Engine* engine_;
  std::string name_;
  std::string tag_;
  Element* parent_ = nullptr;
  std::vector<std::unique_ptr<Element>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  uint64_t componentsVersion_ = 0;
  bool activeSelf_ = true;
  bool destroyRequested_ = false;
  bool beingDestroyed_ = false;  // its destruction callbacks are running
  bool dontDestroyOnLoad_ = false;
};

template <class T>
T* Component::GetComponent() const {
  return element_ ? element_->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return element_ ? element_->GetComponents<T>() : std::vector<T*>{};
}

}  // namespace kx
