/*
 * Evaluates a damped spring in closed form. The constructor picks one of three solution shapes
 * from the sign of the discriminant and fixes its coefficients; x, dx and isDone then only read
 * them, so times may be asked in any order and no error builds up from frame to frame.
 */
#include "core/animation/spring.h"

#include <cmath>

namespace zelvo::animation {

SpringDescription SpringDescription::withDampingRatio(double mass, double stiffness, double ratio) {
  return {mass, stiffness, ratio * 2 * std::sqrt(mass * stiffness)};
}

SpringSimulation::SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                                   SpringTolerance tolerance)
    : end_(end), tolerance_(tolerance) {
  const double distance = start - end;
  const double m = spring.mass;
  const double d = spring.damping;
  const double discriminant = d * d - 4 * m * spring.stiffness;
  // A damping ratio of 1 with mass 1 and stiffness 100 gives damping 20, so 400 − 400 = 0. The
  // margin absorbs rounding, which would otherwise lead to a division by a tiny root below.
  if (std::abs(discriminant) < 1e-9) {
    kind_ = Kind::critical;
    r1_ = -d / (2 * m);
    c1_ = distance;
    c2_ = velocity - r1_ * distance;
  } else if (discriminant > 0) {
    kind_ = Kind::over;
    r1_ = (-d - std::sqrt(discriminant)) / (2 * m);
    r2_ = (-d + std::sqrt(discriminant)) / (2 * m);
    // Solves c1 + c2 = distance and r1 c1 + r2 c2 = velocity, so that x(0) is the start and dx(0)
    // the given velocity.
    c2_ = (velocity - r1_ * distance) / (r2_ - r1_);
    c1_ = distance - c2_;
  } else {
    kind_ = Kind::under;
    r1_ = -d / (2 * m);
    r2_ = std::sqrt(-discriminant) / (2 * m);
    c1_ = distance;
    c2_ = (velocity - r1_ * distance) / r2_;
  }
}

double SpringSimulation::x(double t) const {
  switch (kind_) {
    case Kind::critical:
      return end_ + (c1_ + c2_ * t) * std::exp(r1_ * t);
    case Kind::over:
      return end_ + c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
    case Kind::under:
      return end_ + std::exp(r1_ * t) * (c1_ * std::cos(r2_ * t) + c2_ * std::sin(r2_ * t));
  }
  return end_;
}

double SpringSimulation::dx(double t) const {
  switch (kind_) {
    case Kind::critical: {
      const double power = std::exp(r1_ * t);
      return r1_ * (c1_ + c2_ * t) * power + c2_ * power;
    }
    case Kind::over:
      return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
    case Kind::under: {
      const double power = std::exp(r1_ * t);
      const double cosine = std::cos(r2_ * t);
      const double sine = std::sin(r2_ * t);
      return power * (c2_ * r2_ * cosine - c1_ * r2_ * sine + r1_ * c2_ * sine + r1_ * c1_ * cosine);
    }
  }
  return 0;
}

// Both tests are needed: an underdamped spring crosses its end while still moving, and stands
// still for a moment at the peak of an overshoot.
bool SpringSimulation::isDone(double t) const {
  return std::abs(x(t) - end_) < tolerance_.distance && std::abs(dx(t)) < tolerance_.velocity;
}

}  // namespace zelvo::animation
