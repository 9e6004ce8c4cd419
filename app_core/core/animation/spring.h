#pragma once

namespace zelvo::animation {

// A damped spring: mass, stiffness and damping coefficient.
struct SpringDescription {
  double mass = 1;
  double stiffness = 100;
  double damping = 10;

  // Damping from a ratio: 1 is critical (no overshoot), below 1 overshoots.
  static SpringDescription withDampingRatio(double mass, double stiffness, double ratio);
};

// When a spring counts as settled.
struct SpringTolerance {
  double distance = 1e-3;
  double velocity = 1e-3;
};

// The exact motion of a spring released at `start` with `velocity` toward its rest position `end`. Time in seconds.
class SpringSimulation {
 public:
  SpringSimulation(SpringDescription spring, double start, double end, double velocity, SpringTolerance tolerance = {});

  double x(double seconds) const;
  double dx(double seconds) const;
  // Close enough to rest, and slow enough, to stop.
  bool isDone(double seconds) const;
  double end() const { return end_; }

 private:
  enum class Kind { critical, over, under };

  Kind kind_;
  double end_;
  SpringTolerance tolerance_;
  // critical: (c1 + c2 t) e^(r1 t); over: c1 e^(r1 t) + c2 e^(r2 t); under: e^(r1 t) (c1 cos wt + c2 sin wt), w = r2.
  double r1_ = 0;
  double r2_ = 0;
  double c1_ = 0;
  double c2_ = 0;
};

}  // namespace zelvo::animation
