/*
 * Compares easing curves with values worked out separately, then checks the shape they must keep:
 * exact ends, no steps back, clamped input and a correct mirror image. Curves are sampled across
 * the unit range, and those that overshoot get looser checks than those that stay within it.
 */
#include "core/animation/curves.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace zelvo::animation {
namespace {

struct CurveCase {
  std::string name;
  Curve curve;
  std::array<double, 3> expected;  // at 0.25, 0.5, 0.75, found by bisection on the Bézier independently
};

TEST(Curves, NamedCurvesAtSampleTimes) {
  // Some rows check each other: easeOut mirrors easeIn, so 1 − 0.62186 = 0.37814. The cubic pair
  // are no such mirrors, so one can't be derived from the other.
  const CurveCase cases[] = {
      {"linear", Curves::linear(), {0.25, 0.5, 0.75}},
      {"easeIn", Curves::easeIn(), {0.09346, 0.31536, 0.62186}},
      {"easeOut", Curves::easeOut(), {0.37814, 0.68464, 0.90654}},
      {"easeInOut", Curves::easeInOut(), {0.12916, 0.5, 0.87084}},
      {"easeInCubic", Curves::easeInCubic(), {0.03868, 0.14527, 0.44669}},
      {"easeOutCubic", Curves::easeOutCubic(), {0.6003, 0.87509, 0.97602}},
      {"easeInOutCubic", Curves::easeInOutCubic(), {0.08723, 0.51687, 0.93127}},
      {"easeOutBack", Curves::easeOutBack(), {0.84668, 1.06755, 1.07587}},
      {"elasticOut", Curves::elasticOut(), {1.125, 1.0, 0.99609}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ends are compared exactly, while the samples between them have a tolerance. An animation
    // can then land on its bounds without a rounding error.
    EXPECT_EQ(c.curve.transform(0), 0);
    EXPECT_EQ(c.curve.transform(1), 1);
    EXPECT_NEAR(c.curve.transform(0.25), c.expected[0], 1e-4);
    EXPECT_NEAR(c.curve.transform(0.5), c.expected[1], 1e-4);
    EXPECT_NEAR(c.curve.transform(0.75), c.expected[2], 1e-4);
  }
}

// The curve is a Bézier near the true cubic, not the cubic itself: at 0.25 it gives 0.6003 against
// 0.5781, hence the wide tolerance.
TEST(Curves, EaseOutCubicStaysCloseToTheCubicItApproximates) {
  const Curve curve = Curves::easeOutCubic();
  for (int i = 0; i <= 100; ++i) {
    const double t = i / 100.0;
    SCOPED_TRACE(t);
    EXPECT_NEAR(curve.transform(t), 1 - std::pow(1 - t, 3), 0.04);
  }
}

TEST(Curves, MonotonicCurvesNeverStepBack) {
  for (const Curve& curve : {Curves::easeIn(), Curves::easeOut(), Curves::easeInOut(), Curves::easeOutCubic(),
                             Curves::easeInCubic(), cubicBezier(0.3, 1.35, 0.6, 1.0)}) {
    double previous = 0;
    for (int i = 1; i <= 1000; ++i) {
      const double value = curve.transform(i / 1000.0);
      ASSERT_GE(value, previous - 1e-9) << "at " << i / 1000.0;
      // The last curve rises above 1 and then sinks back to it, which is allowed. Only values
      // below 1 raise the mark, so a curve may fall after its peak but not under the highest value
      // seen below 1.
      if (value < 1) previous = std::max(previous, value);
    }
  }
}

// The input is clamped, not the output: easeOutBack still gives 1.06755 at 0.5.
TEST(Curves, InputOutsideTheUnitRangeIsClamped) {
  EXPECT_EQ(Curves::elasticOut().transform(-0.5), 0);
  EXPECT_EQ(Curves::easeOutBack().transform(1.5), 1);
}

TEST(Curves, FlippedRunsTheCurveBackwardsInTime) {
  const Curve in = Curves::easeInCubic();
  const Curve flipped = in.flipped();
  for (double t : {0.1, 0.3, 0.6, 0.9}) EXPECT_NEAR(flipped(t), 1 - in(1 - t), 1e-12);
  EXPECT_EQ(flipped(0), 0);
  EXPECT_EQ(flipped(1), 1);
}

TEST(Curves, OvershootingBezierRisesAboveOne) {
  // The filling block's pop: (0.3, 1.35, 0.6, 1.0) goes past 1 before settling.
  const Curve pop = cubicBezier(0.3, 1.35, 0.6, 1.0);
  double peak = 0;
  // With s as the Bézier's parameter, its height is 4.05s − 5.1s² + 2.05s³, which peaks near 1.041
  // at s ≈ 0.66. A limit of 1.03 leaves room for the coarse sampling.
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, pop(i / 100.0));
  EXPECT_GT(peak, 1.03);
}

}  // namespace
}  // namespace zelvo::animation
