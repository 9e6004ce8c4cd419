#pragma once

#include <vector>

#include "core/theme/color.h"

namespace zelvo::theme {

// One box shadow; lengths in logical pixels.
struct BoxShadow {
  Color color;
  double offsetX = 0;
  double offsetY = 0;
  double blurRadius = 0;
  double spreadRadius = 0;

  bool operator==(const BoxShadow&) const = default;
};

// The kit's shadows, built from the current palette at each read so that they follow a palette swap.
class Shadows {
 public:
  Shadows() = delete;

  static std::vector<BoxShadow> card();
  static std::vector<BoxShadow> sheet();  // cast upward: sheets rise from the bottom edge
  static std::vector<BoxShadow> toast();
  static std::vector<BoxShadow> orb();
  static std::vector<BoxShadow> control();
  static std::vector<BoxShadow> glow(Color color, double opacity, double blurRadius);
};

}  // namespace zelvo::theme
