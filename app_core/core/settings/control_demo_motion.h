#pragma once

#include <chrono>

#include "core/models/preferences.h"

namespace zelvo::settings {

// One loop of the control-style demo: drag the button, tap it, the controls panel up and down again; for the hidden
// style, Back pressed twice, the second time leaving the phone (the screen darkens).
inline constexpr std::chrono::milliseconds kControlDemoLoop{4200};
// The frame shown when animations are turned off: the panel fully open, so the still picture says the most.
inline constexpr double kControlDemoStill = 0.5;

// The standard ease-in-out (0.42, 0, 0.58, 1) of x clamped to 0..1.
double demoEase(double x);

// Where the demo stands at loop progress t (0..1). Every value lies in 0..1.
struct DemoMotion {
  double drag = 0;   // the button's glide down
  double tap = 0;    // its swell when tapped
  double panel = 0;  // how far the controls panel is up
  double dim = 0;    // hidden style: the screen going dark as the phone is left
  double back = 0;   // hidden style: the Back chevron lighting up
  bool operator==(const DemoMotion&) const = default;
};
DemoMotion demoMotionAt(double t, models::ControlStyle style);

// The button (floating or edge tab) is drawn only while the panel is less than half up.
inline bool demoShowsButton(const DemoMotion& motion, models::ControlStyle style) {
  return style != models::ControlStyle::hidden && motion.panel < 0.5;
}

}  // namespace zelvo::settings
