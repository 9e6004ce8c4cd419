#pragma once

#include <cairomm/context.h>

#include "core/theme/color.h"

namespace zelvo::ui {

// The renewals panel's countdown ring: a full track, and over it an arc from twelve o'clock clockwise over the
// progress, fading in from 45 % of the colour at its start to the full colour at its end.
struct RingPainter {
  double progress = 0;  // normally 0 to 1
  theme::Color color;
  theme::Color trackColor;

  // The ring fills the box less 2 on every side, its strokes 4 wide.
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const;
  bool shouldRepaint(const RingPainter& old) const;
};

}  // namespace zelvo::ui
