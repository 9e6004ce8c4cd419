/*
 * Counts seconds down with one-shot timers, each tick arming the next until zero.
 */
#include "core/auth/cooldown.h"

#include <chrono>

namespace zelvo::auth {

Cooldown::Cooldown(std::function<void()> onTick, Clock& clock) : onTick_(std::move(onTick)), clock_(clock) {}

void Cooldown::start(int seconds) {
  timer_.cancel();
  left_ = seconds;
  if (left_ > 0) timer_ = clock_.startTimer(std::chrono::seconds(1), [this] { tick(); });
  if (onTick_) onTick_();
}

void Cooldown::stop() {
  timer_.cancel();
  if (left_ == 0) return;
  left_ = 0;
  if (onTick_) onTick_();
}

void Cooldown::tick() {
  --left_;
  // The next timer is armed before the callback runs, so a stop() or start() made inside the
  // callback cancels it.
  if (left_ > 0) timer_ = clock_.startTimer(std::chrono::seconds(1), [this] { tick(); });
  if (onTick_) onTick_();
}

}  // namespace zelvo::auth
