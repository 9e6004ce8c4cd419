/*
 * Supplies easing curves that map progress from 0 to 1 onto an eased value. A Curve wraps a
 * function, and transform() is the way in that pins both ends; the named curves are mostly cubic
 * Béziers with fixed control points.
 */
#include "core/animation/curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zelvo::animation {

double Curve::transform(double t) const {
  // Pinned so that the wrapped function sees only values strictly between 0 and 1, and both ends
  // are exact.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return function_(t);
}

Curve Curve::flipped() const {
  // Turns the curve by half a turn, so an ease-in becomes an ease-out: t * t at 0.5 gives 1 - 0.25
  // = 0.75.
  return Curve([original = function_](double t) { return 1 - original(1 - t); });
}

Curve cubicBezier(double x1, double y1, double x2, double y2) {
  return Curve([=](double x) {
    // Bézier coordinate at parameter s for control values a and b.
    const auto at = [](double a, double b, double s) {
      return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
    };
    const auto slope = [](double a, double b, double s) {
      return 3 * a * (1 - s) * (1 - s) + 6 * (b - a) * (1 - s) * s + 3 * (1 - b) * s * s;
    };
    // x(s) rises monotonically for control x in 0..1: Newton's method, bisection where the slope is too flat.
    double s = x;
    for (int i = 0; i < 8; ++i) {
      const double error = at(x1, x2, s) - x;
      if (std::abs(error) < 1e-9) return at(y1, y2, s);
      const double d = slope(x1, x2, s);
      if (std::abs(d) < 1e-6) break;
      // Clamped because a Newton step may leave the range in which the curve is defined.
      s = std::clamp(s - error / d, 0.0, 1.0);
    }
    double low = 0;
    double high = 1;
    s = x;
    // Each round halves the bracket around the solution, so 60 rounds suffice even if the
    // tolerance is not met earlier.
    for (int i = 0; i < 60; ++i) {
      const double value = at(x1, x2, s);
      if (std::abs(value - x) < 1e-9) break;
      (value < x ? low : high) = s;
      s = (low + high) / 2;
    }
    return at(y1, y2, s);
  });
}

Curve Curves::linear() {
  return Curve([](double t) { return t; });
}
Curve Curves::easeIn() { return cubicBezier(0.42, 0, 1, 1); }
Curve Curves::easeOut() { return cubicBezier(0, 0, 0.58, 1); }
Curve Curves::easeInOut() { return cubicBezier(0.42, 0, 0.58, 1); }
Curve Curves::easeInCubic() { return cubicBezier(0.55, 0.055, 0.675, 0.19); }
Curve Curves::easeOutCubic() { return cubicBezier(0.215, 0.61, 0.355, 1); }
Curve Curves::easeInOutCubic() { return cubicBezier(0.645, 0.045, 0.355, 1); }
// The last control height above 1 makes the curve overshoot before it settles; the x values must
// stay within 0..1 for the solver.
Curve Curves::easeOutBack() { return cubicBezier(0.175, 0.885, 0.32, 1.275); }

Curve Curves::elasticOut(double period) {
  return Curve([period](double t) {
    // A quarter period of shift puts the sine at -1 for t = 0, so the curve starts at 0. The swing
    // around 1 halves with every 0.1 of t, and the period must not be zero.
    const double shift = period / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - shift) * 2 * std::numbers::pi / period) + 1;
  });
}

}  // namespace zelvo::animation
