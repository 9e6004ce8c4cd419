#pragma once

#include <coroutine>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/util/async/cancellation.h"

namespace zelvo {

template <typename T = void>
class Task;

namespace detail {
template <typename T>
class TaskAwaiter;
}

namespace detail {

// What every task promise carries: the cancellation its awaits watch. A task awaited by another task shares its
// awaiter's token unless one was bound to it (withTimeout, withCancellation, spawn).
struct TaskPromiseBase {
  CancellationToken cancellation = CancellationToken::none();
  bool cancellationBound = false;
  std::coroutine_handle<> continuation;
  std::exception_ptr error;

  std::suspend_always initial_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
      auto next = self.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
};

// The token a leaf awaitable watches: its awaiting task's, or none when awaited from another coroutine type.
template <typename P>
CancellationToken cancellationOf(std::coroutine_handle<P> awaiting) {
  if constexpr (std::is_base_of_v<TaskPromiseBase, P>) {
    return awaiting.promise().cancellation;
  } else {
    return CancellationToken::none();
  }
}

template <typename T>
struct TaskPromise : TaskPromiseBase {
  std::variant<std::monostate, T> value;

  Task<T> get_return_object() noexcept;
  template <typename U = T>
  void return_value(U&& result) {
    value.template emplace<1>(std::forward<U>(result));
  }
  T takeResult() {
    if (error) std::rethrow_exception(error);
    return std::move(std::get<1>(value));
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void takeResult() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

// A lazy coroutine: nothing runs until it is awaited (`co_await std::move(task)`, or `co_await makeTask()`), and
// then the awaiter gets its value or its exception. Move-only, awaited once. Dropping a task that has not finished
// destroys its frame and with it every pending await (timers stop, GIO operations are cancelled), so nothing is
// ever resumed into freed memory. Code outside coroutines starts one with `spawn` (spawn.h).
//
// Rules that keep coroutines safe: parameters by value (references dangle after the first suspension), no capturing
// lambdas as coroutines, and a member flow checks its owner's `AliveWatch` after each `co_await`.
template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle handle) : handle_(handle) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return bool(handle_); }

  // Makes the task (and everything it awaits) watch `token` instead of its awaiter's. Prefer withCancellation and
  // withTimeout (with_timeout.h), which watch both.
  void bindCancellation(CancellationToken token) & {
    if (!handle_) return;
    handle_.promise().cancellation = std::move(token);
    handle_.promise().cancellationBound = true;
  }

  // The awaiter takes the frame over: once awaited, the task is empty and a second await is an error.
  detail::TaskAwaiter<T> operator co_await() && noexcept { return detail::TaskAwaiter<T>(std::exchange(handle_, {})); }

 private:
  Handle handle_;
};

namespace detail {

template <typename T>
class TaskAwaiter {
 public:
  explicit TaskAwaiter(std::coroutine_handle<TaskPromise<T>> handle) : handle(handle) {}
  TaskAwaiter(TaskAwaiter&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  TaskAwaiter& operator=(TaskAwaiter&&) = delete;
  ~TaskAwaiter() {
    if (handle) handle.destroy();
  }

  bool await_ready() const noexcept { return !handle || handle.done(); }
  template <typename P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) noexcept {
    auto& promise = handle.promise();
    if (!promise.cancellationBound) promise.cancellation = cancellationOf(awaiting);
    promise.continuation = awaiting;
    return handle;  // symmetric transfer: starts the task without growing the stack
  }
  T await_resume() {
    if (!handle) throw std::logic_error("awaited an empty, moved-from or already awaited Task");
    return handle.promise().takeResult();
  }

 private:
  std::coroutine_handle<TaskPromise<T>> handle;
};

struct CurrentCancellation {
  CancellationToken token = CancellationToken::none();
  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> awaiting) noexcept {
    token = cancellationOf(awaiting);
    return false;
  }
  CancellationToken await_resume() noexcept { return std::move(token); }
};

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

// `co_await currentCancellation()` inside a task gives the token its awaits watch (for example to pass its
// GCancellable to a GIO call made by hand). Does not suspend.
inline detail::CurrentCancellation currentCancellation() noexcept { return {}; }

}  // namespace zelvo
