#pragma once

#include <string_view>

namespace zelvo::theme {

// Width classes of the space a page is given (its pane, else the window).
enum class Breakpoint { compact, medium, expanded };

// Below 900 compact, below 1240 medium, else expanded.
Breakpoint breakpointForWidth(double width);
std::string_view toString(Breakpoint breakpoint);  // "Breakpoint.compact", …

// Row and tap sizes in logical pixels.
struct Density {
  static constexpr double tapTarget = 34;  // smallest side of a tappable control
  static constexpr double row = 48;        // a one-line row
  static constexpr double rowTall = 58;    // a row with a second line
};

}  // namespace zelvo::theme
