// ObjectPooler: ready, inactive copies of interface templates, so that lists
// and carousels reuse their item views instead of building one per model.
//
//   // in the scene: one pooler with the sizes the lists need at most
//   pooler->PoolConfigs = {{{"carousel_item"}, 12}};
//   // a list taking and giving back a view
//   Element* view = ObjectPooler::Instance()->Request("carousel_item", content);
//   ObjectPooler::Instance()->Release("carousel_item", view);
//
// Each template name is one pool, filled at Start with the configured number
// of copies (inactive, kept under the pooler). Request hands out the oldest
// ready copy; a pool that has run dry, or a template without a pool, gets a
// fresh copy from the template library (with a warning the first time, so a
// designer can raise the size). Release takes any copy of the template back,
// whichever way it was made.
//
// Threading: frame thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/templates/component_registry.h"

namespace kx {

namespace ui {
class TemplateLibrary;
}

struct PoolConfig {
  ui::TemplateName templateName;
  int size = 0;
};

class ObjectPooler : public Component {
 public:
  // The pooler created last that is still alive; null when there is none.
  static ObjectPooler* Instance() { return _instance.Get(); }

  std::vector<PoolConfig> PoolConfigs;
  // Where copies come from; null: ui::TemplateLibrary::Default().
  ui::TemplateLibrary* library = nullptr;

  // A ready copy of the template, moved under `parent` and activated. Null
  // (after an error line) when the template cannot be instantiated.
  Element* Request(std::string_view templateName, Element* parent);
  // Deactivates `object`, keeps it under the pooler and queues it for the
  // template. Null, already queued or dead objects are ignored.
  void Release(std::string_view templateName, Element* object);

  // Ready copies queued for the template.
  size_t ReadyCount(std::string_view templateName) const;
  // Copies made beyond the configured sizes (a pool that ran dry).
  size_t extraCopies() const { return extraCopies_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  using Queue = std::deque<WeakRef<Element>>;

  ui::TemplateLibrary& Library() const;
  Element* Holder();
  Element* MakeCopy(const std::string& templateName);

  // Ready copies per template, oldest first.
  std::map<std::string, Queue, std::less<>> pools;
  // Instance ids of the queued copies, so a copy is never queued twice.
  std::set<int64_t> queued_;
  std::set<std::string, std::less<>> warnedEmpty_;
  WeakRef<Element> holder_;
  size_t extraCopies_ = 0;

  static inline WeakRef<ObjectPooler> _instance;
};

// Registers "ObjectPooler" (with "PoolConfigs": [{"template": name,
// "size": n}, ...]) for scene templates.
void RegisterPoolComponents(ui::ComponentRegistry& registry);

}  // namespace kx
