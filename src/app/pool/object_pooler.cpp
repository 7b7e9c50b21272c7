/*
 * Keeps inactive template copies in one queue per name and lends them out. Start fills the queues,
 * Request takes from the front, and Release appends to the back. The pools map and queued_ change
 * together: an id is in queued_ while its copy waits, which is how Release detects a second
 * return. Copies on loan are not tracked, so their users must give them back.
 */
#include "app/pool/object_pooler.h"

#include <algorithm>

#include "platform/log/log.h"
#include "platform/ui/templates/template_library.h"

namespace kx {

void ObjectPooler::Awake() {
  if (_instance && _instance.Get() != this) {
    log::Warning("[ObjectPooler] Awake - a second pooler was created; it replaces " + _instance->element()->Path());
  }
  _instance = this;
}

void ObjectPooler::Start() {
  for (const PoolConfig& config : PoolConfigs) {
    const std::string& name = config.templateName.name;
    if (name.empty()) {
      log::Error("[ObjectPooler] Start - a pool setting has no template");
      continue;
    }
    // Settings that repeat a template share one queue and their sizes add up: 3 and 5 make 8
    // copies.
    Queue& queue = pools[name];
    for (int i = 0; i < config.size; ++i) {
      Element* copy = MakeCopy(name);
      if (!copy) break;  // the library said why
      queued_.insert(copy->instanceId());
      queue.emplace_back(copy);
    }
  }
}

void ObjectPooler::OnDestroy() {
  for (auto& [name, queue] : pools) {
    // Only waiting copies are destroyed here; those on loan sit under other parents and are left
    // alone.
    for (const WeakRef<Element>& copy : queue) Element::Destroy(copy.Get());
  }
  pools.clear();
  queued_.clear();
  // A replaced pooler may die after its successor woke, and must not clear the successor's
  // registration.
  if (_instance.Get() == this) _instance.Reset();
}

ui::TemplateLibrary& ObjectPooler::Library() const { return library ? *library : ui::TemplateLibrary::Default(); }

Element* ObjectPooler::Holder() {
  if (!holder_) {
    // An inactive holder keeps queued copies out of every update and layout
    // pass without waking their components each time one comes and goes.
    Element* holder = element()->CreateChild("Pool");
    holder->SetActive(false);
    holder_ = holder;
  }
  return holder_.Get();
}

Element* ObjectPooler::MakeCopy(const std::string& templateName) {
  Element* copy = Library().Instantiate(templateName, Holder());
  if (!copy) {
    log::Error("[ObjectPooler] cannot make a copy of '" + templateName + "': " + Library().lastError());
    return nullptr;
  }
  // The copy needs its own inactive flag, because the holder's stops applying once Request moves
  // it elsewhere.
  copy->SetActive(false);
  return copy;
}

Element* ObjectPooler::Request(std::string_view templateName, Element* parent) {
  Element* copy = nullptr;
  auto it = pools.find(templateName);
  if (it != pools.end()) {
    Queue& queue = it->second;
    while (!queue.empty() && !copy) {
      Element* candidate = queue.front().Get();
      queue.pop_front();
      // Dead entries are skipped until a live copy turns up. If the first two of three are gone,
      // the third is handed out and the queue ends empty.
      if (!candidate || candidate->IsDestroying()) continue;  // destroyed by someone while pooled
      queued_.erase(candidate->instanceId());
      copy = candidate;
    }
  }
  if (!copy) {
    const std::string name(templateName);
    copy = MakeCopy(name);
    if (!copy) return nullptr;
    // The insert succeeds once per name, which limits the warning to the first shortage, while
    // extraCopies_ counts each one.
    if (warnedEmpty_.insert(name).second) {
      log::Warning("[ObjectPooler] Request - no ready copy of '" + name + "', made one (pool too small)");
    }
    ++extraCopies_;
  }
  // Moved before being activated, so its components wake under the new parent.
  copy->SetParent(parent);
  copy->SetActive(true);
  return copy;
}

void ObjectPooler::Release(std::string_view templateName, Element* object) {
  if (!object || object->IsDestroying()) return;
  if (queued_.count(object->instanceId())) {
    log::Warning("[ObjectPooler] Release - '" + object->name() + "' is already in the pool");
    return;
  }
  // Release mirrors Request: the copy is switched off before it leaves its current parent.
  object->SetActive(false);
  object->SetParent(Holder());
  queued_.insert(object->instanceId());
  // Indexing creates the queue when the template had no pool, so later requests can reuse this
  // copy.
  pools[std::string(templateName)].emplace_back(object);
}

size_t ObjectPooler::ReadyCount(std::string_view templateName) const {
  auto it = pools.find(templateName);
  if (it == pools.end()) return 0;
  // Counts live entries rather than the queue's size, since a copy destroyed while waiting stays
  // queued until Request discards it.
  return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(),
                                           [](const WeakRef<Element>& e) { return e && !e->IsDestroying(); }));
}

}  // namespace kx
