#pragma once

#include <functional>

namespace zelvo::animation {

// Maps linear progress 0..1 to eased progress. Every curve gives exactly 0 at 0 and 1 at 1; some overshoot in
// between (back, elastic). Input outside 0..1 is clamped.
class Curve {
 public:
  explicit Curve(std::function<double(double)> function) : function_(std::move(function)) {}

  double transform(double t) const;
  double operator()(double t) const { return transform(t); }

  // The curve run backwards in time: flipped(t) = 1 − f(1 − t). Used when a closing animation must not simply
  // retrace the opening one.
  Curve flipped() const;

 private:
  std::function<double(double)> function_;
};

// A cubic Bézier from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2), as in CSS `cubic-bezier`.
Curve cubicBezier(double x1, double y1, double x2, double y2);

// The curves the kit names, with the control points the common toolkits and CSS use for them.
struct Curves {
  Curves() = delete;

  static Curve linear();
  static Curve easeIn();          // (0.42, 0, 1, 1)
  static Curve easeOut();         // (0, 0, 0.58, 1)
  static Curve easeInOut();       // (0.42, 0, 0.58, 1)
  static Curve easeInCubic();     // (0.55, 0.055, 0.675, 0.19)
  static Curve easeOutCubic();    // (0.215, 0.61, 0.355, 1)
  static Curve easeInOutCubic();  // (0.645, 0.045, 0.355, 1)
  static Curve easeOutBack();     // (0.175, 0.885, 0.32, 1.275): overshoots, then settles
  // A decaying sine that overshoots 1 several times: 2^(−10 t) · sin((t − p/4) · 2π / p) + 1.
  static Curve elasticOut(double period = 0.4);
};

// Linear interpolation between two numbers.
constexpr double lerp(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace zelvo::animation
