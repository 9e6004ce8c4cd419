#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/async/task.h"

namespace zelvo {

// Steps that must not overtake each other: each queued step starts when the one before it has ended. The chain
// itself never fails: a step's failure is logged under the chain's area and the next step runs. Steps still queued
// when the chain is destroyed are dropped.
class SerialChain {
 public:
  // With `work`, each step is counted there until it ends.
  explicit SerialChain(std::string area, SpawnedWork* work = nullptr) : area_(std::move(area)), work_(work) {
    Completer<void> done;
    done.complete();
    tail_ = done.future();
  }
  SerialChain(const SerialChain&) = delete;
  SerialChain& operator=(const SerialChain&) = delete;

  // Queues `step`; the future completes when it has ended (also when it failed).
  Future<void> then(std::string what, std::function<Task<void>()> step) {
    Completer<void> done;
    Future<void> previous = tail_;
    tail_ = done.future();
    Task<void> running = run(std::move(previous), std::move(step), std::move(done));
    if (work_) {
      work_->spawn(area_, std::move(what), std::move(running), alive_.token());
    } else {
      spawn(area_, std::move(what), std::move(running), alive_.token());
    }
    return tail_;
  }
  // Ends when every step queued so far has ended.
  Future<void> idle() const { return tail_; }

 private:
  static Task<void> run(Future<void> previous, std::function<Task<void>()> step, Completer<void> done) {
    try {
      co_await previous;
    } catch (const Abandoned&) {
      // the step before was dropped with an earlier chain owner; ours still runs
    }
    struct CompleteOnExit {
      Completer<void>& done;
      ~CompleteOnExit() {
        if (!done.isCompleted()) done.complete();
      }
    } completeOnExit{done};
    co_await step();
  }

  std::string area_;
  SpawnedWork* work_;
  Future<void> tail_{nullptr};
  AliveGuard alive_;
};

}  // namespace zelvo
