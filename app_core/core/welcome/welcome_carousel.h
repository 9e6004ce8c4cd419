#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/plan.h"
#include "core/util/clock.h"

namespace zelvo::welcome {

struct Slide {
  std::string_view title;
  std::string_view body;
};

inline constexpr std::array<Slide, 3> kSlides{{
    {"A real Android phone that never sleeps.",
     "Android, running on our hardware, in the cloud. Open it from any screen and it is right there: tap, type, "
     "scroll, install."},
    {"Still working at 4am.",
     "Close the app, shut the laptop, go to sleep. Downloads finish, games keep going, apps stay signed in."},
    {"Pay only for the days you use.",
     "A day, a week, a year. Extend when you like, and unused time comes back to your balance."},
}};

// Where the carousel stands: alone on a first start, as the left half of the wide entry, or as a preview.
enum class WelcomeForm { alone, split, preview };

// The drawings' values for a point t (0 … 1) of their loop.
int dayCount(double t);                                  // 0 … 12 over the first two thirds, then 12
std::string nightClock(double t);                        // "4:00" … "4:59"
double activityProgress(double t, double start, double span);  // (t − start) / span, kept within 0 … 1
// What `days` cost on the "cloud" plan (else the first), in whole cents; none without plans.
std::optional<std::int64_t> chargedForCents(const std::vector<models::Plan>& plans, bool loaded, int days);

// The slides' state: which one shows, what the controls offer, and where each way out leads. The view animates
// the moves it is told of; the split form advances by itself every 6 s on the injectable clock.
class WelcomeCarousel {
 public:
  struct Actions {
    std::function<void()> toLogin;   // alone: the sign-in page replaces the carousel; split: the other half
    std::function<void()> toSignUp;  // alone: registration above the carousel; split: the other half
    std::function<void()> close;     // preview: every way out
    std::function<void(int slide)> moveTo;  // the view's animated move to a slide
  };

  WelcomeCarousel(WelcomeForm form, Actions actions, Clock& clock);
  ~WelcomeCarousel();
  WelcomeCarousel(const WelcomeCarousel&) = delete;
  WelcomeCarousel& operator=(const WelcomeCarousel&) = delete;

  WelcomeForm form() const { return form_; }
  int shownSlide() const { return shown_; }
  bool lastSlide() const { return shown_ == static_cast<int>(kSlides.size()) - 1; }

  bool showsSkip() const { return form_ != WelcomeForm::split && shown_ == 0; }
  bool showsNext() const { return form_ != WelcomeForm::split; }
  bool showsHaveAccount() const { return form_ == WelcomeForm::alone; }
  std::string_view nextLabel() const { return lastSlide() ? "Get started" : "Next"; }

  void next();
  void goTo(int slide);
  // "Skip": only while it shows.
  void skip();
  void toLogin();
  void toSignUp();
  // The view reports the slide on show after a swipe.
  void shown(int slide);

 private:
  void move(int slide);
  void startAdvancing();

  WelcomeForm form_;
  Actions actions_;
  Clock& clock_;
  int shown_ = 0;
  Timer advance_;
};

}  // namespace zelvo::welcome
