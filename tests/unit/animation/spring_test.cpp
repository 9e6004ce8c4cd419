/*
 * Tests the spring formulas against a numerical solution of the same equation and against known
 * results for damped oscillation. Each simulation is built from a description, a start, an end and
 * a starting velocity, then asked for position and speed at given times. The numerical solution
 * shares no formula with the simulation, so an error in one is not repeated in the other.
 */
#include "core/animation/spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace zelvo::animation {
namespace {

// An independent oracle: the spring's equation m x'' + c x' + k (x − end) = 0 integrated with small RK4 steps.
double integrate(SpringDescription s, double start, double end, double velocity, double until) {
  double x = start;
  double v = velocity;
  const double h = 1e-5;
  // The equation solved for x''. Damping depends on speed, so each trial step needs its own
  // position and its own velocity.
  const auto accel = [&](double px, double pv) { return (-s.stiffness * (px - end) - s.damping * pv) / s.mass; };
  // Adding h thousands of times leaves a small rounding error in t. Stopping half a step early
  // keeps that error from adding a step: 0.02 takes 2000 steps, not 2001.
  for (double t = 0; t < until - h / 2; t += h) {
    const double k1x = v, k1v = accel(x, v);
    const double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
    const double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
    const double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
    x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
  }
  return x;
}

TEST(Spring, DampingRatioGivesTheRingsDamping) {
  const auto ring = SpringDescription::withDampingRatio(1, 420, 0.42);
  // Damping is 2 × ratio × √(stiffness × mass) = 0.84 × √420 ≈ 17.2149.
  EXPECT_NEAR(ring.damping, 17.214877286812126, 1e-9);
}

TEST(Spring, FollowsTheEquationInEveryDampingRegime) {
  struct Case {
    std::string name;
    SpringDescription spring;
    double start, end, velocity;
  };
  // A ratio below, at or above 1 needs a different solution of the equation, so each has a row.
  // The last row has a mass of 2, which exposes a formula that leaves the mass out; with a mass of
  // 1 that would go unseen.
  const Case cases[] = {
      {"under (hover ring)", SpringDescription::withDampingRatio(1, 420, 0.42), 0, 1, 0},
      {"under, moving away", SpringDescription::withDampingRatio(1, 300, 0.3), 0.4, 1, -3},
      {"critical", SpringDescription::withDampingRatio(1, 200, 1), 1, 0, 0},
      {"over", SpringDescription::withDampingRatio(2, 100, 2.5), 0, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpringSimulation simulation(c.spring, c.start, c.end, c.velocity);
    EXPECT_NEAR(simulation.x(0), c.start, 1e-12);
    EXPECT_NEAR(simulation.dx(0), c.velocity, 1e-9);
    for (double t : {0.02, 0.05, 0.1, 0.2, 0.4}) {
      SCOPED_TRACE(t);
      EXPECT_NEAR(simulation.x(t), integrate(c.spring, c.start, c.end, c.velocity, t), 1e-6);
      // The velocity agrees with the position's slope.
      EXPECT_NEAR(simulation.dx(t), (simulation.x(t + 1e-6) - simulation.x(t - 1e-6)) / 2e-6, 1e-4);
    }
  }
}

TEST(Spring, HoverRingOvershootsAsItsDampingRatioSays) {
  const double ratio = 0.42;
  const SpringSimulation pop(SpringDescription::withDampingRatio(1, 420, ratio), 0, 1, 0);
  const double dampedFrequency = std::sqrt(420.0) * std::sqrt(1 - ratio * ratio);
  const double peakTime = std::numbers::pi / dampedFrequency;
  const double overshoot = std::exp(-ratio * std::numbers::pi / std::sqrt(1 - ratio * ratio));
  EXPECT_NEAR(pop.x(peakTime), 1 + overshoot, 1e-9);
  EXPECT_NEAR(pop.dx(peakTime), 0, 1e-9);
  // At the peak the speed is zero but the position is about 0.234 past the end, so standing still
  // is not enough to be done. By 1.5 s the swing has shrunk to roughly 3e-6.
  EXPECT_FALSE(pop.isDone(peakTime));
  EXPECT_TRUE(pop.isDone(1.5));
}

// This holds for a start at rest; a critically damped spring pushed hard enough towards its end
// can still cross it once. The 1e-12 only allows for rounding.
TEST(Spring, CriticalDampingNeverOvershoots) {
  const SpringSimulation settle(SpringDescription::withDampingRatio(1, 420, 1), 0, 1, 0);
  for (int i = 0; i <= 200; ++i) EXPECT_LE(settle.x(i / 100.0), 1 + 1e-12);
}

}  // namespace
}  // namespace zelvo::animation
