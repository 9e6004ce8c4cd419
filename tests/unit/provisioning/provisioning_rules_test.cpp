// The new-phone page's rules: its two sizes, its frame, the steps from the progress, which face it shows, the
// failure texts and the pop of a done step's disc.
#include "core/provisioning/provisioning_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelvo::provisioning {
namespace {

TEST(ProvisioningRules, ScaleIsLargeOnlyFrom720By640) {
  struct Case {
    int width, height;
    bool large;
  };
  for (const Case& c : {Case{720, 640, true}, Case{1360, 900, true}, Case{719, 900, false}, Case{700, 900, false},
                        Case{1360, 639, false}, Case{1360, 600, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Scale scale = scaleFor(c.width, c.height);
    EXPECT_EQ(scale.large, c.large);
    EXPECT_EQ(scale.titleSize, c.large ? 34 : 26);
    EXPECT_EQ(scale.titleLineHeight, c.large ? 41 : 32);
    EXPECT_EQ(scale.phoneWidth, c.large ? 132 : 96);
    EXPECT_EQ(scale.phoneHeight, c.large ? 231 : 168);
    EXPECT_EQ(scale.titleGap, c.large ? 40 : 34);
  }
}

TEST(ProvisioningRules, FrameFillsFrom760AndScrollsBelow) {
  struct Case {
    int width, height;
    int column, top;
    bool fills;
  };
  for (const Case& c : {Case{1360, 760, 440, 60, true}, Case{1360, 759, 440, 24, false}, Case{504, 900, 440, 60, true},
                        Case{503, 900, 439, 60, true}, Case{360, 600, 296, 24, false}, Case{40, 100, 0, 24, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Frame frame = frameFor(c.width, c.height);
    EXPECT_EQ(frame.columnWidth, c.column);
    EXPECT_EQ(frame.side, 32);
    EXPECT_EQ(frame.top, c.top);
    EXPECT_EQ(frame.fillsHeight, c.fills);
    EXPECT_EQ(frame.fixedGap, 28);
  }
}

TEST(ProvisioningRules, StepIndexFollowsTheProgressWithinTheFourSteps) {
  struct Case {
    double progress;
    int index;
  };
  for (const Case& c : {Case{-0.5, 0}, Case{0, 0}, Case{0.2499, 0}, Case{0.25, 1}, Case{0.5, 2}, Case{0.74, 2},
                        Case{0.75, 3}, Case{1, 3}, Case{7, 3}, Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(c.progress);
    EXPECT_EQ(stepIndex(c.progress), c.index);
  }
  EXPECT_EQ(stepState(0, 2), StepState::done);
  EXPECT_EQ(stepState(1, 2), StepState::done);
  EXPECT_EQ(stepState(2, 2), StepState::current);
  EXPECT_EQ(stepState(3, 2), StepState::pending);
}

TEST(ProvisioningRules, AFailureRecordWinsAndAMissingPhoneIsReadBeforeItCountsAsRemoved) {
  // A record wins over a listed phone and over ready; its empty name falls back to the last name seen.
  Outcome outcome =
      outcomeOf({.listed = true, .failureName = "", .failureRemoved = false, .ready = true, .lastName = "Pixel"});
  EXPECT_EQ(outcome.face, Face::failed);
  EXPECT_FALSE(outcome.removed);
  EXPECT_EQ(outcome.name, "Pixel");
  outcome = outcomeOf({.failureName = "Named", .failureRemoved = true, .lastName = "Pixel"});
  EXPECT_EQ(outcome.name, "Named");
  EXPECT_TRUE(outcome.removed);
  EXPECT_EQ(outcomeOf({.failureName = ""}).name, "your phone");

  // Missing without a record: building while it is read, removed once the service says it has it no more.
  outcome = outcomeOf({.listed = false, .lastName = "Pixel"});
  EXPECT_EQ(outcome.face, Face::building);
  EXPECT_TRUE(outcome.readMissing);
  outcome = outcomeOf({.listed = false, .confirmedGone = true, .lastName = "Pixel"});
  EXPECT_EQ(outcome.face, Face::failed);
  EXPECT_TRUE(outcome.removed);
  EXPECT_EQ(outcome.name, "Pixel");
  EXPECT_EQ(outcomeOf({.listed = false, .confirmedGone = true}).name, "your phone");

  EXPECT_EQ(outcomeOf({.listed = true}).face, Face::building);
  EXPECT_FALSE(outcomeOf({.listed = true}).readMissing);
  EXPECT_EQ(outcomeOf({.listed = true, .ready = true}).face, Face::ready);
}

TEST(ProvisioningRules, FailureTextsSayWhatHappenedToThePayment) {
  FailureTexts removed = failureTexts("Work phone", true);
  EXPECT_EQ(removed.title, "We couldn't build\nyour phone");
  // Refunded, so it was charged: only what is true of a new phone is said.
  EXPECT_EQ(removed.message, "Your payment has been refunded in full and Work phone has been removed.");
  EXPECT_EQ(removed.primary, "Try again");
  FailureTexts kept = failureTexts("Work phone", false);
  EXPECT_EQ(kept.title, "We couldn't bring\nWork phone back");
  EXPECT_EQ(kept.message,
            "Your data is safe: Work phone and everything on it are exactly as they were. Try again from its "
            "subscription page when you're ready.");
  EXPECT_EQ(kept.primary, "Retry renew");
}

TEST(ProvisioningRules, TheCheckDiscOvershootsAndSettles) {
  EXPECT_DOUBLE_EQ(checkDiscScale(0), 0.6);
  EXPECT_NEAR(checkDiscScale(0.6), 1.1, 1e-9);
  EXPECT_NEAR(checkDiscScale(1), 1.0, 1e-9);
  EXPECT_GT(checkDiscScale(0.3), 0.85);  // eased out: most of the growth comes early
  EXPECT_LT(checkDiscScale(0.8), 1.1);
  EXPECT_GT(checkDiscScale(0.8), 1.0);
  EXPECT_DOUBLE_EQ(checkDiscScale(-1), 0.6);
  EXPECT_NEAR(checkDiscScale(2), 1.0, 1e-9);
}

}  // namespace
}  // namespace zelvo::provisioning
