// Event<Args...>: a multicast event with RAII subscriptions.
//
// Threading: Subscribe, Unsubscribe (Subscription::Reset or its destruction)
// and Raise may be called from any thread at the same time. The handler list
// is immutable; changes build a new list and swap it in with a compare-and-
// swap, so Raise only takes a snapshot and never sees a half-made list.
// The slot uses the shared_ptr atomic functions: std::atomic<shared_ptr> in
// libstdc++ 12 reads its pointer under a relaxed unlock, a data race that
// ThreadSanitizer rightly reports.
//
// Guarantees:
// - Raise calls the handlers in subscription order.
// - A handler subscribed during a Raise is first called by the next Raise.
// - Once Unsubscribe has returned, no new call of that handler starts, on
//   any thread. On the raising thread this means a handler unsubscribed by an
//   earlier handler of the same Raise is not called. A call that had already
//   started on another thread may still be running when Unsubscribe returns,
//   so whatever such a handler touches must outlive it (in this app every
//   event is raised on the frame thread, where the question does not arise).
// - The event may die before its subscriptions, and the reverse.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kx {

namespace detail {

struct HandlerEntryBase {
  std::atomic<bool> alive{true};
};

class EventCoreBase {
 public:
  virtual ~EventCoreBase() = default;
  virtual void Remove(const HandlerEntryBase* entry) = 0;
};

}  // namespace detail

// Keeps one handler subscribed while it lives. Move-only.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::EventCoreBase> core,
               std::shared_ptr<detail::HandlerEntryBase> entry)
      : core_(std::move(core)), entry_(std::move(entry)) {}
  Subscription(Subscription&& other) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      core_ = std::move(other.core_);
      entry_ = std::move(other.entry_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  // Unsubscribes (idempotent).
  void Reset() {
    if (entry_) {
      entry_->alive.store(false, std::memory_order_release);
      if (auto core = core_.lock()) core->Remove(entry_.get());
    }
    core_.reset();
    entry_.reset();
  }
  // True while the handler is subscribed to a living event.
  bool active() const {
    return entry_ && entry_->alive.load(std::memory_order_acquire) &&
           !core_.expired();
  }

 private:
  std::weak_ptr<detail::EventCoreBase> core_;
  std::shared_ptr<detail::HandlerEntryBase> entry_;
};

// Holds subscriptions until Clear() or its destruction. Thread-safe.
// Components have one (Component::Track); anything else may own one too.
class SubscriptionBag {
 public:
  SubscriptionBag() = default;
  SubscriptionBag(const SubscriptionBag&) = delete;
  SubscriptionBag& operator=(const SubscriptionBag&) = delete;
  ~SubscriptionBag() { Clear(); }

  void Track(Subscription subscription) {
    std::lock_guard<std::mutex> lock(mutex_);
    subscriptions_.push_back(std::move(subscription));
  }
  void Clear() {
    std::vector<Subscription> gone;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gone.swap(subscriptions_);
    }
    // `gone` unsubscribes here, outside the lock.
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return subscriptions_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Subscription> subscriptions_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : core_(std::make_shared<Core>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() = default;

  // The handler stays subscribed while the returned Subscription lives.
  [[nodiscard]] Subscription Subscribe(Handler handler) {
    auto entry = std::make_shared<Entry>(std::move(handler));
    core_->Add(entry);
    return Subscription(core_, entry);
  }

  // The subscription is kept by `owner` (a Component, a SubscriptionBag, or
  // anything with Track(Subscription)) and ends when the owner ends.
  template <class Owner>
    requires requires(Owner* o, Subscription s) { o->Track(std::move(s)); }
  void Subscribe(Owner* owner, Handler handler) {
    if (!owner) return;
    owner->Track(Subscribe(std::move(handler)));
  }

  void Raise(Args... args) const {
    // Keep the list (and through it every entry) alive for the whole raise,
    // even if a handler unsubscribes or destroys this event.
    std::shared_ptr<const List> list = core_->Load();
    for (const auto& entry : *list) {
      if (entry->alive.load(std::memory_order_acquire)) entry->handler(args...);
    }
  }

  // Unsubscribes every handler.
  void Clear() {
    std::shared_ptr<const List> old = core_->Exchange(std::make_shared<const List>());
    for (const auto& entry : *old) entry->alive.store(false, std::memory_order_release);
  }

  size_t handlerCount() const { return core_->Load()->size(); }

 private:
  struct Entry : detail::HandlerEntryBase {
    explicit Entry(Handler h) : handler(std::move(h)) {}
    Handler handler;
  };
  using List = std::vector<std::shared_ptr<Entry>>;

  struct Core : detail::EventCoreBase {
    std::shared_ptr<const List> list = std::make_shared<const List>();  // only through the functions below

    std::shared_ptr<const List> Load() const { return std::atomic_load_explicit(&list, std::memory_order_acquire); }
    std::shared_ptr<const List> Exchange(std::shared_ptr<const List> next) {
      return std::atomic_exchange_explicit(&list, std::move(next), std::memory_order_acq_rel);
    }
    bool Replace(std::shared_ptr<const List>& expected, std::shared_ptr<const List> next) {
      return std::atomic_compare_exchange_weak_explicit(&list, &expected, std::move(next),
                                                        std::memory_order_acq_rel, std::memory_order_acquire);
    }

    void Add(const std::shared_ptr<Entry>& entry) {
      std::shared_ptr<const List> old = Load();
      std::shared_ptr<const List> next;
      do {
        auto copy = std::make_shared<List>(*old);
        copy->push_back(entry);
        next = std::move(copy);
      } while (!Replace(old, next));
    }

    void Remove(const detail::HandlerEntryBase* entry) override {
      std::shared_ptr<const List> old = Load();
      std::shared_ptr<const List> next;
      do {
        auto copy = std::make_shared<List>();
        copy->reserve(old->size());
        bool found = false;
        for (const auto& e : *old) {
          if (e.get() == entry) {
            found = true;
          } else {
            copy->push_back(e);
          }
        }
        if (!found) return;
        next = std::move(copy);
      } while (!Replace(old, next));
    }
  };

  std::shared_ptr<Core> core_;
};

}  // namespace kx
