// Promise<T> / Promise<void>: a value settled once, later, for the online
// services.
//
//   Promise<Session> p = service.Refresh();
//   p.Then([](const Session& s) { return s.id; })          // Promise<std::string>
//    .Then([](const std::string& id) { return Fetch(id); }) // adopts Promise<Item>
//    .Fail([](const std::any& error) { Log(DescribePromiseError(error)); })
//    .Finally([] { HideSpinner(); });
//
// - Settled once: a second Resolve/Reject is ignored with a warning line.
// - Reject(error): the error is an optional value (std::any; empty: none);
//   read it with std::any_cast.
// - Then(fn): fn takes the value (nothing for Promise<void>) and returns U,
//   Promise<U> or void; the result is a new promise of U (void). A returned
//   promise is adopted: the new promise settles as it does. A rejection skips
//   fn and passes on unchanged. An exception thrown by fn rejects the new
//   promise with std::exception_ptr as the error.
// - Fail(fn(const std::any&)) and Finally(fn()) run fn on rejection / on
//   either outcome and return a promise that settles like this one (or is
//   rejected with the exception, should fn throw).
// - Callbacks run synchronously on the thread that settles (in this app the
//   frame thread), or at once when attached to a settled promise.
// Copies refer to the same promise. Settling and attaching may happen on
// different threads (the state is locked, callbacks run outside the lock).
#pragma once

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kx {

template <class T>
class Promise;

// A readable text of a rejection value: empty, std::string, const char*,
// std::exception_ptr or a std::exception; other types give their type name.
std::string DescribePromiseError(const std::any& error);

namespace detail {

void LogPromiseAlreadySettled(const char* operation);

template <class T>
struct IsPromise : std::false_type {};
template <class T>
struct IsPromise<Promise<T>> : std::true_type {
  using Value = T;
};

template <class T>
using PromiseStored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct PromiseState {
  enum class Status { Pending, Resolved, Rejected };
  using Callback = std::function<void(PromiseState&)>;

  std::mutex mutex;
  Status status = Status::Pending;
  std::optional<PromiseStored<T>> value;
  std::any error;
  std::vector<Callback> callbacks;

  // Settles and runs the waiting callbacks; false when already settled.
  template <class Set>
  bool Settle(Status to, Set&& set) {
    std::vector<Callback> run;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (status != Status::Pending) return false;
      set();
      status = to;
      run.swap(callbacks);
    }
    for (auto& cb : run) cb(*this);
    return true;
  }

  void Attach(Callback cb) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (status == Status::Pending) {
        callbacks.push_back(std::move(cb));
        return;
      }
    }
    cb(*this);
  }
};

}  // namespace detail

template <class T>
class Promise {
  using State = detail::PromiseState<T>;
  using Status = typename State::Status;
  using Stored = detail::PromiseStored<T>;

 public:
  using ValueType = T;

  // A new pending promise.
  Promise() : state_(std::make_shared<State>()) {}

  static Promise Resolved(Stored value)
    requires(!std::is_void_v<T>)
  {
    Promise p;
    p.Resolve(std::move(value));
    return p;
  }
  static Promise Resolved()
    requires std::is_void_v<T>
  {
    Promise p;
    p.Resolve();
    return p;
  }
  static Promise Rejected(std::any error = {}) {
    Promise p;
    p.Reject(std::move(error));
    return p;
  }

  void Resolve(Stored value) const
    requires(!std::is_void_v<T>)
  {
    if (!state_->Settle(Status::Resolved, [&] { state_->value.emplace(std::move(value)); }))
      detail::LogPromiseAlreadySettled("Resolve");
  }
  void Resolve() const
    requires std::is_void_v<T>
  {
    if (!state_->Settle(Status::Resolved, [&] { state_->value.emplace(); }))
      detail::LogPromiseAlreadySettled("Resolve");
  }
  void Reject(std::any error = {}) const {
    if (!state_->Settle(Status::Rejected, [&] { state_->error = std::move(error); }))
      detail::LogPromiseAlreadySettled("Reject");
  }

  bool IsPending() const { return status() == Status::Pending; }
  bool IsResolved() const { return status() == Status::Resolved; }
  bool IsRejected() const { return status() == Status::Rejected; }

  template <class F>
  auto Then(F&& fn) const {
    using R = decltype(Invoke(fn, std::declval<const Stored&>()));
    if constexpr (detail::IsPromise<R>::value) {
      using U = typename detail::IsPromise<R>::Value;
      Promise<U> next;
      state_->Attach([next, fn = std::forward<F>(fn)](State& s) mutable {
        if (s.status == Status::Rejected) {
          next.Reject(s.error);
          return;
        }
        std::optional<Promise<U>> inner;
        try {
          inner.emplace(Invoke(fn, *s.value));
        } catch (...) {
          next.Reject(std::current_exception());
          return;
        }
        inner->Forward(next);
      });
      return next;
    } else {
      Promise<R> next;
      state_->Attach([next, fn = std::forward<F>(fn)](State& s) mutable {
        if (s.status == Status::Rejected) {
          next.Reject(s.error);
          return;
        }
        try {
          if constexpr (std::is_void_v<R>) {
            Invoke(fn, *s.value);
            next.Resolve();
          } else {
            next.Resolve(Invoke(fn, *s.value));
          }
        } catch (...) {
          next.Reject(std::current_exception());
        }
      });
      return next;
    }
  }

  template <class F>
  Promise Fail(F&& fn) const {
    Promise next;
    state_->Attach([next, fn = std::forward<F>(fn)](State& s) mutable {
      if (s.status == Status::Resolved) {
        next.SettleFrom(s);
        return;
      }
      try {
        fn(static_cast<const std::any&>(s.error));
      } catch (...) {
        next.Reject(std::current_exception());
        return;
      }
      next.SettleFrom(s);
    });
    return next;
  }

  template <class F>
  Promise Finally(F&& fn) const {
    Promise next;
    state_->Attach([next, fn = std::forward<F>(fn)](State& s) mutable {
      try {
        fn();
      } catch (...) {
        next.Reject(std::current_exception());
        return;
      }
      next.SettleFrom(s);
    });
    return next;
  }

  // Same promise (copies share their state).
  bool operator==(const Promise& other) const { return state_ == other.state_; }

 private:
  template <class U>
  friend class Promise;

  template <class F>
  static decltype(auto) Invoke(F& fn, const Stored& value) {
    if constexpr (std::is_void_v<T>) {
      (void)value;
      return fn();
    } else {
      return fn(value);
    }
  }

  Status status() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->status;
  }

  // Copies this promise's outcome, once known, into `target`.
  void Forward(const Promise& target) const {
    state_->Attach([target](State& s) { target.SettleFrom(s); });
  }

  void SettleFrom(const State& s) const {
    if (s.status == Status::Rejected) {
      Reject(s.error);
    } else if constexpr (std::is_void_v<T>) {
      Resolve();
    } else {
      Resolve(*s.value);
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace kx
