#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/util/async/task.h"

namespace zelvo {

namespace detail {
void spawnDetached(std::string area, std::string what, Task<void> task, CancellationToken token);
template <typename T>
Task<void> discardResult(Task<T> task) {
  co_await std::move(task);
}
template <typename T>
Task<void> asVoid(Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    return task;
  } else {
    return discardResult(std::move(task));
  }
}
}  // namespace detail

// The only fire-and-forget door: starts `task` now (it runs until its first suspension before spawn returns) and
// owns it until it ends. A failure is never lost: it is written to the debug log as "<area>: <what> failed:
// <message>" (a time-out too; a plain cancellation is deliberate and stays quiet). `token` cancels the task, e.g.
// an AliveGuard's token so that the task ends with its owner.
template <typename T>
void spawn(std::string area, std::string what, Task<T> task, CancellationToken token = CancellationToken::none()) {
  detail::spawnDetached(std::move(area), std::move(what), detail::asVoid(std::move(task)), std::move(token));
}

// The work an owner started through `spawn` here, counted until each piece ends - also after the owner is gone, as
// a cancelled piece unwinds later on the loop - so that a test can wait until all of it has ended.
class SpawnedWork {
 public:
  SpawnedWork() = default;
  SpawnedWork(const SpawnedWork&) = delete;
  SpawnedWork& operator=(const SpawnedWork&) = delete;

  template <typename T>
  void spawn(std::string area, std::string what, Task<T> task, CancellationToken token = CancellationToken::none()) {
    Ticket ticket(running_, area + ": " + what);
    detail::spawnDetached(std::move(area), std::move(what), counted(detail::asVoid(std::move(task)), std::move(ticket)),
                          std::move(token));
  }

  // How many pieces have not ended yet.
  std::size_t pending() const { return running_->size(); }
  // "<area>: <what>" of each piece that has not ended, oldest first (for a test's watchdog message).
  std::vector<std::string> pendingNames() const { return {running_->begin(), running_->end()}; }

 private:
  using Running = std::list<std::string>;
  // Holds a piece's place in the count for the life of its frame.
  class Ticket {
   public:
    Ticket(std::shared_ptr<Running> running, std::string name) : running_(std::move(running)) {
      at_ = running_->insert(running_->end(), std::move(name));
    }
    Ticket(Ticket&& other) noexcept : running_(std::move(other.running_)), at_(other.at_) {}
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket() {
      if (running_) running_->erase(at_);
    }

   private:
    std::shared_ptr<Running> running_;
    Running::iterator at_;
  };
  // The frame keeps the ticket until the task ends.
  static Task<void> counted(Task<void> task, [[maybe_unused]] Ticket ticket) { co_await std::move(task); }

  std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

}  // namespace zelvo
