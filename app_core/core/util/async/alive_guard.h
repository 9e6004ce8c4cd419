#pragma once

#include <memory>

#include "core/util/async/cancellation.h"

namespace zelvo {

// A weak view of an owner's life, cheap to copy (also on other threads). Ask it on the main thread only.
class AliveWatch {
 public:
  AliveWatch() = default;
  bool alive() const { return !flag_.expired(); }
  explicit operator bool() const { return alive(); }

 private:
  friend class AliveGuard;
  explicit AliveWatch(std::weak_ptr<const void> flag) : flag_(std::move(flag)) {}
  std::weak_ptr<const void> flag_;
};

// A member of an object whose flows may outlive it. Its death is visible through `watch()` and cancels `token()`,
// so flows spawned with that token unwind with `Cancelled` instead of running on into a freed `this`:
//
//   spawn("devices", "refresh", refresh(), alive_.token());
//   Task<void> Devices::refresh() {
//     auto alive = alive_.watch();
//     auto page = co_await api_.devices();
//     if (!alive) co_return;  // belt and braces for awaits that ignore cancellation
//     apply(std::move(page));
//   }
//
// Declare it last among the members so that it dies first.
class AliveGuard {
 public:
  AliveGuard() = default;
  ~AliveGuard() { token_.cancel(); }
  AliveGuard(const AliveGuard&) = delete;
  AliveGuard& operator=(const AliveGuard&) = delete;

  AliveWatch watch() const { return AliveWatch(flag_); }
  CancellationToken token() const { return token_; }

 private:
  std::shared_ptr<const char> flag_ = std::make_shared<const char>('\0');
  CancellationToken token_;
};

// Puts `target` back to `value` when the flow holding it ends, unless the owner has died by then: a flow cancelled
// at its owner's death unwinds later, on the loop, and must not write into the freed owner.
template <class T>
class ResetWhileAlive {
 public:
  ResetWhileAlive(T& target, T value, AliveWatch owner) : target_(target), value_(std::move(value)), owner_(owner) {}
  ~ResetWhileAlive() {
    if (owner_) target_ = std::move(value_);
  }
  ResetWhileAlive(const ResetWhileAlive&) = delete;
  ResetWhileAlive& operator=(const ResetWhileAlive&) = delete;

 private:
  T& target_;
  T value_;
  AliveWatch owner_;
};

}  // namespace zelvo
