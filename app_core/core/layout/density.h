#pragma once

namespace zelvo {

// Row and tap sizes in logical pixels.
struct Density {
  static constexpr double tapTarget = 34;  // the smallest side of a tappable control
  static constexpr double row = 48;        // a one-line row
  static constexpr double rowTall = 58;    // a row with a second line
};

}  // namespace zelvo
