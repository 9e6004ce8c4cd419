#pragma once

#include <array>
#include <string>

namespace zelvo::models {
struct Plan;
}

namespace zelvo::store {

// One cell of the strip of the plan's figures (processor, memory, storage): a value over its label.
struct SpecCell {
  std::string value;  // "4 vCPU", "8 GB"
  std::string label;  // "Processor", "Memory", "Storage"

  bool operator==(const SpecCell&) const = default;
};

std::array<SpecCell, 3> specCells(const models::Plan& plan);

// From this width the strip shows the plan's icon in its circle after the cells.
inline constexpr double kSpecStripIconWidth = 300;
bool specStripShowsIcon(double width);

// The travel direction after the strip is rebuilt for `next` plan index: +1 towards a larger index, -1 towards a
// smaller one, `direction` unchanged for the same index.
int specStripDirection(int direction, int previous, int next);

// Where a changing value stands at progress t (0 to 1) of the swap: `offset` in its own heights (down positive),
// and its opacity. The new value rises from 0.45 of its height in the travel direction (ease-out cubic); the old
// one leaves the opposite way (ease-in cubic). The icon travels a whole height.
struct SlideFrame {
  double offset = 0;
  double opacity = 1;
};
SlideFrame slideIn(double t, int direction, double distance);
SlideFrame slideOut(double t, int direction, double distance);
inline constexpr double kSpecValueSlide = 0.45;
inline constexpr double kSpecIconSlide = 1;

}  // namespace zelvo::store
