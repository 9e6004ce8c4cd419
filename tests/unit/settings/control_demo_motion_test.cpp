#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "core/settings/control_demo_motion.h"

namespace zelvo::settings {
namespace {

using models::ControlStyle;

TEST(ControlDemoMotionTest, EaseClampsAndIsSymmetric) {
  EXPECT_EQ(demoEase(-1), 0);
  EXPECT_EQ(demoEase(0), 0);
  EXPECT_NEAR(demoEase(0.5), 0.5, 1e-6);
  EXPECT_EQ(demoEase(1), 1);
  EXPECT_EQ(demoEase(2), 1);
  for (double x : {0.1, 0.25, 0.4}) {
    EXPECT_NEAR(demoEase(x) + demoEase(1 - x), 1, 1e-6) << x;
    EXPECT_LT(demoEase(x), x) << "slow at the start";
  }
}

TEST(ControlDemoMotionTest, OneLoopAsATable) {
  constexpr double kAny = -1;  // values checked only for lying strictly between 0 and 0.5
  struct Case {
    double t;
    ControlStyle style;
    DemoMotion expected;
    std::optional<bool> button;  // none at exactly half open, where rounding decides
  };
  const double swell = std::sin(0.6 * M_PI);
  const std::vector<Case> cases{
      {0.0, ControlStyle::floating, {0, 0, 0, 0, 0}, true},
      {0.15, ControlStyle::floating, {0.5, 0, 0, 0, 0}, true},
      {0.3, ControlStyle::edgeTab, {1, 0, 0, 0, 0}, true},
      {0.31, ControlStyle::floating, {1, std::sin(0.1 * M_PI), 0, 0, 0}, true},  // tapped before the panel moves
      {0.35, ControlStyle::floating, {1, 1, kAny, 0, 0}, true},                 // swollen, panel partly up
      {0.36, ControlStyle::edgeTab, {1, swell, 0.5, 0, 0}, std::nullopt},
      {0.5, ControlStyle::floating, {1, 0, 1, 0, 0}, false},
      {0.5, ControlStyle::edgeTab, {1, 0, 1, 0, 0}, false},
      {0.5, ControlStyle::hidden, {1, 0, 1, 0, 0}, false},
      {0.8, ControlStyle::floating, {1, 0, 0.5, 0, 0}, std::nullopt},
      {0.82, ControlStyle::floating, {1, 0, kAny, 0, 0}, true},  // back as the panel goes
      {0.85, ControlStyle::floating, {1, 0, 0, 0, 0}, true},
      {0.89, ControlStyle::floating, {1, 0, 0, 0, 0}, true},  // only the hidden style dims
      // Hidden: the first Back brings the panel, the second sends it away while the screen goes dark.
      {0.34, ControlStyle::hidden, {1, std::sin(0.4 * M_PI), kAny, 0, 1}, false},
      {0.4, ControlStyle::hidden, {1, 0, 1, 0, 0}, false},
      {0.8, ControlStyle::hidden, {1, 0, 0.5, kAny, 1}, false},
      {0.83, ControlStyle::hidden, {1, 0, kAny, 0.5, std::sin(0.75 * M_PI)}, false},
      {0.89, ControlStyle::hidden, {1, 0, 0, 1, 0}, false},
      {0.925, ControlStyle::hidden, {1, 0, 0, 0.5, 0}, false},
      {0.97, ControlStyle::hidden, {1, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t = " << c.t << ", style " << static_cast<int>(c.style));
    const DemoMotion got = demoMotionAt(c.t, c.style);
    auto check = [](const char* name, double value, double expected) {
      EXPECT_GE(value, 0) << name;
      EXPECT_LE(value, 1) << name;
      if (expected == kAny) {
        EXPECT_GT(value, 0) << name;
        EXPECT_LT(value, 0.5) << name;
      } else {
        EXPECT_NEAR(value, expected, 1e-6) << name;
      }
    };
    check("drag", got.drag, c.expected.drag);
    check("tap", got.tap, c.expected.tap);
    check("panel", got.panel, c.expected.panel);
    check("dim", got.dim, c.expected.dim);
    check("back", got.back, c.expected.back);
    if (c.button) {
      EXPECT_EQ(demoShowsButton(got, c.style), *c.button);
    }
  }
}

TEST(ControlDemoMotionTest, TheLoopEndsWhereItStartsSoTheRestartDoesNotJump) {
  for (ControlStyle style : {ControlStyle::floating, ControlStyle::edgeTab, ControlStyle::hidden}) {
    const DemoMotion end = demoMotionAt(0.999, style);
    EXPECT_EQ(end.panel, 0);
    EXPECT_EQ(end.dim, 0);
    EXPECT_EQ(end.back, 0);
    EXPECT_EQ(end.tap, 0);
  }
  // The button glides down and is back at its starting height at the start of the next loop.
  EXPECT_EQ(demoMotionAt(0, ControlStyle::floating).drag, 0);
}

}  // namespace
}  // namespace zelvo::settings
