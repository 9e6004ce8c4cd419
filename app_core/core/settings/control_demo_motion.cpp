/*
 * Works out the pose of a control demo from its time t, whose steps lie between 0 and 1. Each
 * value depends on t and the style alone, so frames can be asked for in any order. The hidden
 * style adds the dim and back values.
 */
#include "core/settings/control_demo_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/animation/curves.h"

namespace zelvo::settings {
namespace {

// A rise and fall back to 0 while s runs 0..1.
double demoPulse(double s) { return std::sin(std::numbers::pi * s); }

double demoPanel(double t) {
  if (t < 0.3) return 0;
  // Between 0.3 and 0.32 the argument is negative and demoEase clamps it to 0, so the panel starts
  // slightly after the tap.
  if (t < 0.4) return demoEase((t - 0.32) / 0.08);
  if (t < 0.75) return 1;
  if (t < 0.85) return 1 - demoEase((t - 0.75) / 0.1);
  return 0;
}

}  // namespace

double demoEase(double x) {
  static const animation::Curve curve = animation::Curves::easeInOut();
  return curve.transform(std::clamp(x, 0.0, 1.0));
}

DemoMotion demoMotionAt(double t, models::ControlStyle style) {
  DemoMotion motion;
  motion.drag = t < 0.3 ? demoEase(t / 0.3) : 1;
  motion.tap = t >= 0.3 && t < 0.4 ? demoPulse((t - 0.3) / 0.1) : 0;
  motion.panel = demoPanel(t);
  if (style != models::ControlStyle::hidden) return motion;
  if (t >= 0.78 && t < 0.95) {
    motion.dim = demoEase((t - 0.78) / 0.1);
    // The dim is full from 0.88, so this factor takes it from 1 down to 0 by 0.95.
    if (t >= 0.9) motion.dim *= 1 - demoEase((t - 0.9) / 0.05);
  }
  const double first = t >= 0.28 && t < 0.4 ? demoPulse((t - 0.28) / 0.12) : 0;
  const double second = t >= 0.74 && t < 0.86 ? demoPulse((t - 0.74) / 0.12) : 0;
  // The two pulses never overlap, so the larger is the one running.
  motion.back = std::max(first, second);
  return motion;
}

}  // namespace zelvo::settings
