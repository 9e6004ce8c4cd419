/*
 * Signs this device in through a request that is approved elsewhere: start() asks for a code,
 * run() stores the answer, then pollOnce() asks for the outcome until it is settled. Two timers
 * drive the waiting stage, one for polls and one for the countdown. Each start() raises the
 * generation, and work carrying an older number is dropped, except that an approval always counts.
 */
#include "core/auth/phone_sign_in_flow.h"

#include <cstdio>
#include <utility>

#include "core/api/api_exception.h"
#include "core/api/cloud_phone_api.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"

namespace zelvo {

using Stage = PhoneSignInFlow::Stage;

// The callback sits behind a shared pointer so that a poll can hold it and still call it after the
// flow is destroyed.
PhoneSignInFlow::PhoneSignInFlow(AppState& state, std::function<void()> onSignedIn, Clock* clock)
    : state_(state),
      onSignedIn_(std::make_shared<std::function<void()>>(std::move(onSignedIn))),
      clock_(clock ? clock : &state.clock()) {}

PhoneSignInFlow::~PhoneSignInFlow() { stop(); }

void PhoneSignInFlow::changed() {
  if (onChanged) onChanged();
}

// Cancels only the timers; a poll already sent can still report an approval.
void PhoneSignInFlow::stop() {
  pollTimer_.cancel();
  tickTimer_.cancel();
}

std::string PhoneSignInFlow::error() const { return error_.value_or("Something went wrong."); }

// Part seconds are cut off and a passed expiry shows as "0:00"; 95 seconds left gives "1:35".
std::string PhoneSignInFlow::countdown() const {
  if (!expiresAt_) return {};
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(*expiresAt_ - clock().now());
  const long long seconds = left.count() > 0 ? left.count() : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

void PhoneSignInFlow::start() {
  const std::uint64_t generation = ++generation_;
  stop();
  stage_ = Stage::starting;
  startAnswer_.reset();
  error_.reset();
  changed();
  state_.scope().spawn("phone sign-in", "start", run(generation), alive_.token());
}

Task<void> PhoneSignInFlow::run(std::uint64_t generation) {
  std::optional<api::ApiDeviceLoginStart> answer;
  std::optional<api::ApiException> refusal;
  try {
    answer = co_await state_.account().startDeviceLogin();
  } catch (const api::ApiException& error) {
    // The refusal is kept for later so that the single generation check below covers both
    // outcomes.
    refusal = error;
  }
  if (generation != generation_) co_return;
  if (refusal) {
    stage_ = refusal->isRouteMissing() ? Stage::unavailable : Stage::failed;
    if (stage_ == Stage::failed) error_ = refusal->message();
    changed();
    co_return;
  }
  const Instant now = clock().now();
  const std::optional<Instant> expires = api::JsonReader(answer->json()).readInstant("expires_at");
  startAnswer_ = answer;
  interval_ = answer->pollInterval();
  // An expiry that is absent or already past by this clock is replaced by the default validity, so
  // the code does not start out expired.
  expiresAt_ = expires && *expires > now ? *expires : now + kDefaultValidity;
  stage_ = Stage::waiting;
  changed();
  tickTimer_ = clock().startTimer(std::chrono::seconds(1), [this] { tick(); });
  schedule(generation);
}

// Arms a single poll. The next one is armed only after its answer, so slow answers do not make the
// polls of one generation overlap.
void PhoneSignInFlow::schedule(std::uint64_t generation) {
  pollTimer_ = clock().startTimer(interval_, [this, generation] {
    if (generation != generation_ || !startAnswer_) return;
    state_.scope().spawn("phone sign-in", "poll",
                         pollOnce(this, alive_.watch(), state_, onSignedIn_, *startAnswer_, generation));
  });
}

// Static, with its inputs passed in, because the flow may be gone when the answer arrives. `self`
// may be used only after `alive` has been checked following the wait.
Task<void> PhoneSignInFlow::pollOnce(PhoneSignInFlow* self, AliveWatch alive, AppState& state,
                                     std::shared_ptr<std::function<void()>> onSignedIn,
                                     api::ApiDeviceLoginStart start, std::uint64_t generation) {
  api::DeviceLoginStatus status = api::DeviceLoginStatus::pending;
  std::optional<api::ApiException> refusal;
  try {
    status = co_await state.account().pollDeviceLogin(std::move(start));
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  if (!refusal && status == api::DeviceLoginStatus::approved) {
    // Signed in by now, whatever became of the flow.
    if (alive) {
      self->stop();
      if (self->onApprovedWhileShown) self->onApprovedWhileShown();
    }
    // This runs even for a destroyed or restarted flow, since the account is signed in either way.
    if (*onSignedIn) (*onSignedIn)();
    co_return;
  }
  if (!alive || generation != self->generation_) co_return;
  if (!refusal) {
    if (status == api::DeviceLoginStatus::denied) {
      self->stop();
      self->stage_ = Stage::denied;
      self->changed();
    } else {
      self->schedule(generation);
    }
    co_return;
  }
  const api::ApiException& error = *refusal;
  if (error.code() == "slow_down") {
    // The longer interval lasts for the following polls too, until run() sets it again from a new
    // answer.
    self->interval_ += kSlowDownStep;
    self->schedule(generation);
  } else if (error.code() == "request_expired" || error.status() == 410 || error.code() == "not_found") {
    self->expire();
  } else if (error.isRouteMissing()) {
    self->stop();
    self->stage_ = Stage::unavailable;
    self->changed();
  } else if (!state.api().currentTokens() && (error.retryable() || error.status() == 0)) {
    // Signed out, a passing failure shows nothing: the code stays and the next poll comes at the same pace.
    self->schedule(generation);
  } else {
    self->stop();
    self->stage_ = Stage::failed;
    self->error_ = error.message();
    self->changed();
  }
}

void PhoneSignInFlow::tick() {
  // The timer is armed before the expiry test; when the code has expired, expire() cancels it
  // again through stop().
  tickTimer_ = clock().startTimer(std::chrono::seconds(1), [this] { tick(); });
  if (expiresAt_ && clock().now() > *expiresAt_ + kExpiryGrace) {
    expire();
    return;
  }
  changed();
}

void PhoneSignInFlow::expire() {
  stop();
  stage_ = Stage::expired;
  changed();
}

}  // namespace zelvo
