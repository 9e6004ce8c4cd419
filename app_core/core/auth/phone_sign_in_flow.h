#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/dto/device_login_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/time.h"

namespace zelvo {

class AppState;

// Signing this computer in by approval from the phone app: one sign-in request at a time, polled at the service's
// interval (slower after "slow_down"), counted down to its expiry, with answers of an earlier attempt dropped. An
// approval is always honoured, even after the flow was closed or restarted: the app state has signed in by then.
class PhoneSignInFlow {
 public:
  enum class Stage { starting, waiting, denied, expired, failed, unavailable };

  static constexpr std::chrono::seconds kDefaultInterval{2};
  static constexpr std::chrono::seconds kDefaultValidity{120};
  static constexpr std::chrono::seconds kExpiryGrace{10};
  static constexpr std::chrono::seconds kSlowDownStep{5};

  // `onSignedIn` runs once the account is signed in. Without a clock of its own the flow runs on the state's.
  PhoneSignInFlow(AppState& state, std::function<void()> onSignedIn, Clock* clock = nullptr);
  ~PhoneSignInFlow();
  PhoneSignInFlow(const PhoneSignInFlow&) = delete;
  PhoneSignInFlow& operator=(const PhoneSignInFlow&) = delete;

  // What the view shows changed; also every second while the code counts down.
  std::function<void()> onChanged;
  // An approval arrived while the flow still stands: the view closes (before `onSignedIn` runs).
  std::function<void()> onApprovedWhileShown;

  // A new attempt: a new request, a new code. Also "Try again" and "Show a new code".
  void start();

  Stage stage() const { return stage_; }
  // The service's message in the failed stage, else "Something went wrong.".
  std::string error() const;
  const std::optional<api::ApiDeviceLoginStart>& startAnswer() const { return startAnswer_; }
  std::chrono::seconds interval() const { return interval_; }
  const std::optional<Instant>& expiresAt() const { return expiresAt_; }
  // The next poll waits for its time.
  bool pollScheduled() const { return pollTimer_.pending(); }
  // "m:ss" of the time left, 0:00 once passed; empty without an expiry.
  std::string countdown() const;

 private:
  [[nodiscard]] Task<void> run(std::uint64_t generation);
  void schedule(std::uint64_t generation);
  // Runs on the app state's life, not the flow's, so that an approval in flight is never cut off.
  [[nodiscard]] static Task<void> pollOnce(PhoneSignInFlow* self, AliveWatch alive, AppState& state,
                                           std::shared_ptr<std::function<void()>> onSignedIn,
                                           api::ApiDeviceLoginStart start, std::uint64_t generation);
  void tick();
  void expire();
  void stop();
  void changed();
  Clock& clock() const { return *clock_; }

  AppState& state_;
  std::shared_ptr<std::function<void()>> onSignedIn_;
  Clock* clock_;
  Stage stage_ = Stage::starting;
  std::optional<api::ApiDeviceLoginStart> startAnswer_;
  std::optional<Instant> expiresAt_;
  std::chrono::seconds interval_ = kDefaultInterval;
  std::optional<std::string> error_;
  Timer pollTimer_;
  Timer tickTimer_;
  std::uint64_t generation_ = 0;
  AliveGuard alive_;
};

}  // namespace zelvo
