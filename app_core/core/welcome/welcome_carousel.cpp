/*
 * Holds the welcome slides' position and computes the values their drawings show. Controls change
 * the position through move(), which also tells the view, while shown() takes a position back from
 * the view. Only the split form runs the timer, which re-arms itself after each step.
 */
#include "core/welcome/welcome_carousel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zelvo::welcome {
namespace {

constexpr auto kAdvanceEvery = std::chrono::seconds(6);
constexpr int kSlideCount = static_cast<int>(kSlides.size());

}  // namespace

// Reaches 12 at t = 0.66 and stays there; t = 0.33 gives 6.
int dayCount(double t) { return static_cast<int>(std::lround(std::clamp(t / 0.66, 0.0, 1.0) * 12)); }

std::string nightClock(double t) {
  // t = 0.5 gives "4:30"; t = 1 would give minute 60, so it is held at 59.
  const int minute = std::clamp(static_cast<int>(std::floor(60 * t)), 0, 59);
  char text[8];
  std::snprintf(text, sizeof text, "4:%02d", minute);
  return text;
}

double activityProgress(double t, double start, double span) { return std::clamp((t - start) / span, 0.0, 1.0); }

std::optional<std::int64_t> chargedForCents(const std::vector<models::Plan>& plans, bool loaded, int days) {
  if (!loaded || plans.empty()) return std::nullopt;
  auto plan = std::find_if(plans.begin(), plans.end(), [](const models::Plan& p) { return p.id == "cloud"; });
  if (plan == plans.end()) plan = plans.begin();
  // Rounded once, at the end: a monthly price of 30 for 7 days gives 700 cents.
  return std::llround(plan->monthlyPrice / 30.0 * days * 100.0);
}

WelcomeCarousel::WelcomeCarousel(WelcomeForm form, Actions actions, Clock& clock)
    : form_(form), actions_(std::move(actions)), clock_(clock) {
  if (form_ == WelcomeForm::split) startAdvancing();
}

WelcomeCarousel::~WelcomeCarousel() = default;

void WelcomeCarousel::move(int slide) {
  shown_ = std::clamp(slide, 0, kSlideCount - 1);
  if (actions_.moveTo) actions_.moveTo(shown_);
}

void WelcomeCarousel::next() {
  if (form_ == WelcomeForm::split) return;
  if (lastSlide()) {
    toSignUp();
  } else {
    move(shown_ + 1);
  }
}

void WelcomeCarousel::goTo(int slide) {
  move(slide);
  // The next automatic step comes a full period after the tap.
  if (form_ == WelcomeForm::split) startAdvancing();
}

void WelcomeCarousel::skip() {
  if (showsSkip()) toLogin();
}

void WelcomeCarousel::toLogin() {
  // A preview has no page to lead to, so both ways out close it.
  const auto& action = form_ == WelcomeForm::preview ? actions_.close : actions_.toLogin;
  if (action) action();
}

void WelcomeCarousel::toSignUp() {
  const auto& action = form_ == WelcomeForm::preview ? actions_.close : actions_.toSignUp;
  if (action) action();
}

// Does not call moveTo, or a swipe would be answered with another move.
void WelcomeCarousel::shown(int slide) { shown_ = std::clamp(slide, 0, kSlideCount - 1); }

void WelcomeCarousel::startAdvancing() {
  advance_ = clock_.startTimer(kAdvanceEvery, [this] {
    // The remainder wraps from slide 2 back to 0.
    move((shown_ + 1) % kSlideCount);
    startAdvancing();
  });
}

}  // namespace zelvo::welcome
