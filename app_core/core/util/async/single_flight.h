#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"

namespace zelvo {

// One shared run of some work: the first caller starts it, later callers await the same result, a forced run
// replaces it for the callers that come after. The run belongs to the token it was started on (its owner's scope),
// not to any caller: a caller whose own wait is cancelled stops waiting, and the run goes on for the others.
//
// The run is started before `join` returns, and may even end before that; `join` hands out the future it made
// itself and never reads the shared place again, which the run clears when it ends.
//
// With `Keep::result`, a run that succeeded is kept and every later caller gets its result at once (a load done
// once per owner); a failed run is forgotten either way, so the next caller tries again.
template <typename T = void>
class SingleFlight {
 public:
  enum class Keep { nothing, result };

  SingleFlight(std::string area, std::string what, Keep keep = Keep::nothing)
      : state_(std::make_shared<State>(State{std::move(area), std::move(what), keep})) {}
  SingleFlight(const SingleFlight&) = delete;
  SingleFlight& operator=(const SingleFlight&) = delete;

  // The run in flight (or kept), else a new one of `start()` (a callable giving Task<T>) on `token`, counted with
  // `work` when given.
  template <typename Start>
  Future<T> join(CancellationToken token, Start&& start, SpawnedWork* work = nullptr) {
    if (state_->current) return *state_->current;
    return begin(std::move(token), std::forward<Start>(start)(), work);
  }
  // A new run even when one is in flight; that one's callers keep awaiting it.
  template <typename Start>
  Future<T> force(CancellationToken token, Start&& start, SpawnedWork* work = nullptr) {
    return begin(std::move(token), std::forward<Start>(start)(), work);
  }

  // A run is in flight, or a kept result is held.
  bool active() const { return state_->current.has_value(); }
  // Lets the next caller start afresh; whoever awaits the current run still gets its result.
  void forget() {
    state_->current.reset();
    ++state_->runs;
  }

 private:
  struct State {
    std::string area;
    std::string what;
    Keep keep;
    std::optional<Future<T>> current;
    std::uint64_t runs = 0;
  };

  Future<T> begin(CancellationToken token, Task<T> task, SpawnedWork* work) {
    Completer<T> done;
    Future<T> result = done.future();
    const std::uint64_t run = ++state_->runs;
    state_->current = result;
    Task<void> driving = drive(state_, run, std::move(task), std::move(done));
    if (work) {
      work->spawn(state_->area, state_->what, std::move(driving), std::move(token));
    } else {
      spawn(state_->area, state_->what, std::move(driving), std::move(token));
    }
    return result;
  }

  // Clears the shared place before anyone is woken, so that a caller woken by this run starts the next one. The
  // state is shared: the owner may be gone by the time the run ends.
  static Task<void> drive(std::shared_ptr<State> state, std::uint64_t run, Task<T> work, Completer<T> done) {
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(work);
        value = true;
      } else {
        value.emplace(co_await std::move(work));
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (state->runs == run && (failure || state->keep == Keep::nothing)) state->current.reset();
    if (failure) {
      done.fail(failure);
    } else if constexpr (std::is_void_v<T>) {
      done.complete();
    } else {
      done.complete(std::move(*value));
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace zelvo
