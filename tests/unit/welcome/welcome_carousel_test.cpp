/*
 * Drives the welcome carousel through its three forms and checks the plain functions that supply
 * its drawing values and the charged amount. The carousel reports only through the action
 * callbacks it is given, which the tests record as lists of exits and slide moves. A virtual clock
 * stands in for real time, so the automatic advance happens only when a test moves the clock.
 */
#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"
#include "core/welcome/welcome_carousel.h"

namespace zelvo::welcome {
namespace {

using namespace std::chrono_literals;

// Records where each way out of the carousel led.
struct WelcomeOutcomes {
  std::vector<std::string> ways;
  std::vector<int> moves;
  // The callbacks capture this, so the recorder must stay in place and outlive the carousel; the
  // tests declare it first for that reason.
  WelcomeCarousel::Actions actions() {
    return {.toLogin = [this] { ways.push_back("login"); },
            .toSignUp = [this] { ways.push_back("signup"); },
            .close = [this] { ways.push_back("close"); },
            .moveTo = [this](int slide) { moves.push_back(slide); }};
  }
};

TEST(WelcomeCarouselTest, WaysOutByForm) {
  struct Case {
    WelcomeForm form;
    std::vector<std::string> afterSkipNextNextNext;  // "Skip" on slide 2 does nothing; "Get started" on the last
  };
  for (const auto& [form, expected] : std::vector<Case>{{WelcomeForm::alone, {"signup"}},
                                                        {WelcomeForm::preview, {"close"}},
                                                        {WelcomeForm::split, {}}}) {
    SCOPED_TRACE(static_cast<int>(form));
    VirtualClock clock;
    WelcomeOutcomes out;
    WelcomeCarousel carousel(form, out.actions(), clock);
    EXPECT_EQ(carousel.showsNext(), form != WelcomeForm::split);
    EXPECT_EQ(carousel.showsHaveAccount(), form == WelcomeForm::alone);
    EXPECT_EQ(carousel.showsSkip(), form != WelcomeForm::split);
    // There are three slides: two calls reach the last one, and the third call takes the way out,
    // if the form has one.
    carousel.next();
    EXPECT_FALSE(carousel.showsSkip()) << "only on the first slide";
    carousel.skip();
    EXPECT_TRUE(out.ways.empty()) << "hidden Skip is inert";
    carousel.next();
    if (form != WelcomeForm::split) {
      EXPECT_EQ(carousel.nextLabel(), "Get started");
    }
    carousel.next();
    EXPECT_EQ(out.ways, expected);
  }
}

TEST(WelcomeCarouselTest, SkipAndHaveAnAccountLeadToSignIn) {
  VirtualClock clock;
  WelcomeOutcomes alone;
  WelcomeCarousel first(WelcomeForm::alone, alone.actions(), clock);
  EXPECT_EQ(first.nextLabel(), "Next");
  first.skip();
  // Skipping does not shut the carousel down, so a later call still reports and "login" is
  // recorded twice.
  first.toLogin();
  EXPECT_EQ(alone.ways, (std::vector<std::string>{"login", "login"}));

  WelcomeOutcomes preview;
  WelcomeCarousel look(WelcomeForm::preview, preview.actions(), clock);
  look.skip();
  EXPECT_EQ(preview.ways, std::vector<std::string>{"close"});
}

TEST(WelcomeCarouselTest, OnlyTheSplitFormAdvancesAndADotRestartsItsPeriod) {
  VirtualClock clock;
  WelcomeOutcomes alone;
  WelcomeCarousel still(WelcomeForm::alone, alone.actions(), clock);
  clock.advance(60s);
  EXPECT_TRUE(alone.moves.empty());

  WelcomeOutcomes split;
  WelcomeCarousel moving(WelcomeForm::split, split.actions(), clock);
  // Eighteen seconds hold three 6 s periods, giving slide 1 at 6 s, slide 2 at 12 s and slide 0 at
  // 18 s.
  clock.advance(18s);
  EXPECT_EQ(split.moves, (std::vector<int>{1, 2, 0})) << "after the last slide comes the first";
  // The tap comes 4 s into a period. Had the old period kept running, the wrap to slide 0 would
  // come 2 s after the tap, before the 5 s check.
  clock.advance(4s);
  moving.goTo(2);
  clock.advance(5s);
  EXPECT_EQ(split.moves.back(), 2) << "a full 6 s after the tap";
  clock.advance(1s);
  EXPECT_EQ(split.moves.back(), 0);
}

TEST(WelcomeCarouselTest, DrawingValues) {
  EXPECT_EQ(dayCount(0), 0);
  EXPECT_EQ(dayCount(0.33), 6);
  EXPECT_EQ(dayCount(0.66), 12);
  // The count has reached 12 by 0.66 and stays there for the rest of the range.
  EXPECT_EQ(dayCount(0.99), 12);
  EXPECT_EQ(nightClock(0), "4:00");
  EXPECT_EQ(nightClock(0.5), "4:30");
  // Minutes are cut, not rounded: 0.9999 of 60 is 59.994, which must not show as minute 60.
  EXPECT_EQ(nightClock(0.9999), "4:59");
  EXPECT_EQ(activityProgress(0, 0.05, 0.4), 0);
  // The last two arguments are a start and a length: (0.25 - 0.05) / 0.4 = 0.5. Outside that span
  // the result is held at 0 or 1.
  EXPECT_DOUBLE_EQ(activityProgress(0.25, 0.05, 0.4), 0.5);
  EXPECT_EQ(activityProgress(0.9, 0.05, 0.4), 1);
}

TEST(WelcomeCarouselTest, ChargedForUsesTheCloudPlanElseTheFirst) {
  models::Plan lite;
  lite.id = "lite";
  lite.monthlyPrice = 3;
  models::Plan cloud;
  cloud.id = "cloud";
  cloud.monthlyPrice = 9.99;
  // The cloud plan is found by id although it is second in the list; using lite would give 3 / 30
  // × 12 = 1.20, or 120 cents.
  EXPECT_EQ(chargedForCents({lite, cloud}, true, 12), 400) << "9.99 / 30 × 12 rounds to 4.00";
  EXPECT_EQ(chargedForCents({lite}, true, 30), 300);
  EXPECT_EQ(chargedForCents({lite, cloud}, false, 12), std::nullopt) << "not while the catalogue is absent";
  // With an empty list there is no first plan to fall back on, so there is no amount even though
  // the flag is true.
  EXPECT_EQ(chargedForCents({}, true, 12), std::nullopt);
}

}  // namespace
}  // namespace zelvo::welcome
