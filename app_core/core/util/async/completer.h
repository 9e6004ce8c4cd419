#pragma once

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "core/util/async/main_context.h"
#include "core/util/async/suspension.h"
#include "core/util/async/task.h"

namespace zelvo {

// What the awaiters of a Completer get when every copy of it was dropped without a result: the producer died.
class Abandoned : public std::runtime_error {
 public:
  Abandoned() : std::runtime_error("the operation was abandoned before it completed") {}
};

namespace detail {

template <typename T>
struct CompleterState {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  std::optional<Stored> value;
  std::exception_ptr error;
  std::vector<Suspension*> waiters;

  bool done() const { return value.has_value() || error; }
  void settle() {
    for (auto* waiter : std::exchange(waiters, {})) waiter->wake();
  }
};

template <typename T>
class CompleterWait {
 public:
  explicit CompleterWait(std::shared_ptr<CompleterState<T>> state) : state_(std::move(state)) {}
  ~CompleterWait() { std::erase(state_->waiters, &suspension_); }

  bool await_ready() const noexcept { return state_->done(); }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> awaiting) {
    suspension_.begin(awaiting);
    state_->waiters.push_back(&suspension_);
  }
  T await_resume() {
    if (suspension_.cancelled()) suspension_.throwCancelled();  // cancellation wins over a result in the same turn
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return *state_->value;
  }

 private:
  std::shared_ptr<CompleterState<T>> state_;
  Suspension suspension_;
};

}  // namespace detail

// The result of a Completer, to await (`co_await future`) any number of times, each awaiter getting a copy of the
// value or the exception. Cheap to copy; holding one does not keep the producer alive.
template <typename T = void>
class Future {
 public:
  explicit Future(std::shared_ptr<detail::CompleterState<T>> state) : state_(std::move(state)) {}
  bool isReady() const { return state_->done(); }
  detail::CompleterWait<T> operator co_await() const { return detail::CompleterWait<T>(state_); }

 private:
  std::shared_ptr<detail::CompleterState<T>> state_;
};

// A one-shot result handed in from a callback: the producer calls `complete` (or `fail`) once, and every
// `co_await completer.future()` - before or after - gets the value (a copy) or the exception. Completing twice
// throws std::logic_error. Copies share the result; when the last copy is dropped before a result, awaiters get
// `Abandoned` rather than waiting forever. Main thread only: from a library thread, go through postToMain.
template <typename T = void>
class Completer {
  using State = detail::CompleterState<T>;

 public:
  Completer() : producer_(std::make_shared<Producer>()) {}

  template <typename U = T>
    requires(!std::is_void_v<T>)
  void complete(U&& value) {
    settleWith([&](State& state) { state.value.emplace(std::forward<U>(value)); });
  }
  void complete()
    requires std::is_void_v<T>
  {
    settleWith([](State& state) { state.value.emplace(true); });
  }
  void fail(std::exception_ptr error) {
    settleWith([&](State& state) { state.error = std::move(error); });
  }
  bool isCompleted() const { return producer_->state->done(); }

  // The consumer's side. Take this, not the Completer, into a waiting coroutine: a Completer copy held by its own
  // waiter would keep the producer alive and never report it abandoned.
  Future<T> future() const { return Future<T>(producer_->state); }

 private:
  struct Producer {
    std::shared_ptr<State> state = std::make_shared<State>();
    Producer() = default;
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;
    ~Producer() {
      if (state->done()) return;
      state->error = std::make_exception_ptr(Abandoned());
      state->settle();
    }
  };

  template <typename Set>
  void settleWith(Set set) {
    State& state = *producer_->state;
    if (!isMainThread()) throw std::logic_error("Completer completed off the main thread (use postToMain)");
    if (state.done()) throw std::logic_error("Completer completed twice");
    set(state);
    state.settle();
  }

  std::shared_ptr<Producer> producer_;
};

// A Future as a Task, for what takes tasks (withTimeout, withCancellation).
template <typename T>
Task<T> awaitFuture(Future<T> future) {
  co_return co_await future;
}

}  // namespace zelvo
