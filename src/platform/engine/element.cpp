/*
 * Keeps the links of the scene tree consistent and leaves callbacks and freeing to the engine. A
 * move edits the sibling list that owns the element (its parent's, or the engine's root list),
 * reports it to the structure listener, then has the engine refresh the enabled state below.
 * Callbacks can therefore run inside SetActive, SetParent and Attach, after the links are in
 * place. Destroy only queues a request. Lookups walk the child lists and compare names.
 */
#include "platform/engine/element.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"
#include "platform/log/log.h"

namespace kx {
namespace {
StructureListener g_structureListener = nullptr;
}  // namespace

void SetStructureListener(StructureListener listener) { g_structureListener = listener; }

// Null is accepted so that callers can pass the parent of a root unchecked.
void detail::NotifyStructure(Element* element) {
  if (element && g_structureListener) g_structureListener(element);
}

Element::Element(Engine* engine, std::string name) : engine_(engine), name_(std::move(name)) {}

Element::~Element() {
  // Components go before children, and both before this element's fields.
  components_.clear();
  children_.clear();
}

std::string Element::Path() const {
  std::string path = name_;
  for (const Element* e = parent_; e; e = e->parent_) path = e->name_ + "/" + path;
  return path;
}

void Element::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Written before the refresh, which works out each component's state by reading this flag up the
  // tree.
  activeSelf_ = active;
  engine_->RefreshSubtree(this);
}

bool Element::ActiveInHierarchy() const {
  for (const Element* e = this; e; e = e->parent_) {
    if (!e->activeSelf_) return false;
  }
  return true;
}

Element* Element::GetChild(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<Element*> Element::children() const {
  std::vector<Element*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

Element* Element::CreateChild(std::string name) { return engine_->CreateElement(std::move(name), this); }

void Element::SetParent(Element* parent, int index) {
  // Same parent means a reorder only, so nothing is enabled or disabled. A negative index becomes
  // the largest int, which SetSiblingIndex clamps to the last place.
  if (parent == parent_) {
    SetSiblingIndex(index < 0 ? INT32_MAX : index);
    return;
  }
  // Moving it now would carry it out of the subtree about to be freed. An element that is merely
  // queued can still be moved.
  if (beingDestroyed_) {
    log::Warning("[Element] SetParent - '" + Path() + "' is being destroyed; not moved");
    return;
  }
  if (parent) {
    if (parent->engine_ != engine_) {
      log::Error("[Element] SetParent - '" + parent->Path() + "' belongs to another engine");
      return;
    }
    // A cycle would leave the elements owning each other, and the walks up parent_ would not end.
    for (const Element* e = parent; e; e = e->parent_) {
      if (e == this) {
        log::Error("[Element] SetParent - cannot move '" + Path() + "' under itself or its descendant '" +
                   parent->Path() + "'");
        return;
      }
    }
  }
  detail::NotifyStructure(parent_);
  // Must come before parent_ changes, because the owning list is found through parent_. Until the
  // insert below, this local pointer is the sole owner.
  std::unique_ptr<Element> self = engine_->TakeFromSiblings(this);
  parent_ = parent;
  auto& siblings = engine_->SiblingsOf(this);
  size_t at = (index < 0 || static_cast<size_t>(index) > siblings.size()) ? siblings.size()
                                                                          : static_cast<size_t>(index);
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), std::move(self));
  detail::NotifyStructure(parent_);
  detail::NotifyStructure(this);
  engine_->RefreshSubtree(this);
}

int Element::GetSiblingIndex() const {
  const auto& siblings = engine_->SiblingsOf(const_cast<Element*>(this));
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void Element::SetSiblingIndex(int index) {
  auto& siblings = engine_->SiblingsOf(this);
  int from = GetSiblingIndex();
  if (from < 0 || siblings.empty()) return;
  int last = static_cast<int>(siblings.size()) - 1;
  int to = std::clamp(index, 0, last);
  if (to == from) return;
  auto first = siblings.begin();
  // With A B C D, moving 3 to 1 rotates the range B C D into A D B C; moving 0 to 2 rotates A B C
  // into B C A D. The other siblings keep their order.
  if (to < from) {
    std::rotate(first + to, first + from, first + from + 1);
  } else {
    std::rotate(first + from, first + from + 1, first + to + 1);
  }
  detail::NotifyStructure(parent_);
}

Element* Element::Find(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
  }
  return nullptr;
}

Element* Element::FindPath(std::string_view path) const {
  Element* current = const_cast<Element*>(this);
  while (current && !path.empty()) {
    size_t slash = path.find('/');
    std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // "a//b" yields "a", "", "b", and the empty one is skipped. An empty path returns this element
    // itself.
    if (segment.empty()) continue;
    current = current->Find(segment);
  }
  return current;
}

Element* Element::FindDeep(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Element* found = c->FindDeep(name)) return found;
  }
  return nullptr;
}

void Element::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // Set after construction, so T's constructor has no element yet but Awake does. The enabled
  // state is refreshed after Awake, so a component that disables itself there gets no OnEnable.
  raw->element_ = this;
  components_.push_back(std::move(component));
  ++componentsVersion_;
  detail::NotifyStructure(this);
  engine_->Register(raw);
  engine_->Call(raw, "Awake", [raw] { raw->Awake(); });
  engine_->RefreshEnabled(raw);
}

void Element::Destroy(Element* element) {
  if (!element || element->destroyRequested_) return;
  element->engine_->QueueDestroy(element);
}

bool Element::IsDestroying() const {
  for (const Element* e = this; e; e = e->parent_) {
    if (e->destroyRequested_) return true;
  }
  return false;
}

void Element::DontDestroyOnLoad() {
  dontDestroyOnLoad_ = true;
  if (parent_) {
    log::Warning("[Element] DontDestroyOnLoad - '" + Path() +
                 "' is not a root; it is kept across scene loads only while it is one");
  }
}

}  // namespace kx
