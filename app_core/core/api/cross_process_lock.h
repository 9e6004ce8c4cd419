#pragma once

#include <chrono>
#include <filesystem>
#include <utility>

#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/unique_fd.h"

namespace zelvo::api {

// An exclusive advisory lock (flock) on a file, held while it lives. Empty when the lock was not had.
class HeldFileLock {
 public:
  HeldFileLock() = default;
  explicit HeldFileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  HeldFileLock(HeldFileLock&&) noexcept = default;
  HeldFileLock& operator=(HeldFileLock&& other) noexcept;
  ~HeldFileLock() { release(); }

  bool held() const { return fd_.valid(); }
  void release();

 private:
  UniqueFd fd_;
};

// Orders processes of this user around an action: `run` holds the exclusive lock on `file` while the action runs
// when it can be had within 10 s; otherwise (or when the file cannot be opened) the action runs without it. Waiting
// polls the lock on the clock's timers, so the main loop keeps running. The lock is released whether the action
// succeeds or throws; the action's failure passes through unchanged.
class CrossProcessLock {
 public:
  explicit CrossProcessLock(std::filesystem::path file, Clock& clock);

  // `action` is called once, as `action()`, and returns a Task. The returned task does not refer to this object.
  template <typename Action>
  auto run(Action action) const -> decltype(action()) {
    return runHolding(acquire(), std::move(action));
  }

  // The lock, or an empty one after the limit or a failure to open the file. Does not refer to this object.
  Task<HeldFileLock> acquire() const;

  const std::filesystem::path& file() const { return file_; }

  static constexpr std::chrono::seconds kWaitLimit{10};
  static constexpr std::chrono::milliseconds kPollInterval{50};

 private:
  template <typename Action>
  static auto runHolding(Task<HeldFileLock> acquiring, Action action) -> decltype(action()) {
    HeldFileLock lock = co_await std::move(acquiring);
    co_return co_await action();
  }
  static Task<HeldFileLock> acquireOn(std::filesystem::path file, Clock* clock);

  std::filesystem::path file_;
  Clock* clock_;
};

}  // namespace zelvo::api
