/*
 * Computes the outline of a sheet whose selected tab slides along the row, and the faded chips
 * behind it. Positions are worked out first, then the free run on either side, which limits the
 * radii.
 */
#include "core/store/tab_sheet_shape.h"

#include <algorithm>
#include <cmath>

namespace zelvo::store {
namespace {

constexpr double kChipGap = 3;
constexpr double kMostCorner = 12;
constexpr double kMostFlare = 8;
constexpr double kMostOuter = 16;

}  // namespace

std::chrono::milliseconds swapOf(bool reducedMotion) {
  return reducedMotion ? std::chrono::milliseconds(0) : std::chrono::milliseconds(240);
}

// At scale 1 the sum is 37.55, raised to 42; at scale 2 it is 55.1 and stands.
double planTabHeight(double textScale) { return std::clamp(13.5 * textScale * 1.3 + 20, 42.0, 64.0); }

TabSheetShape tabSheetShape(int count, double position, double width, double overhang) {
  TabSheetShape shape;
  if (count <= 0) return shape;
  const double reach = overhang - 0.5;
  shape.tabWidth = width / count;
  shape.corner = std::min(shape.tabWidth / 2, kMostCorner);
  for (int i = 0; i < count; ++i) {
    // With three tabs at position 1.25 the weights are 1, 0.25 and 0.75; a tab fully under the
    // selection gets no chip.
    const double weight = std::min(std::abs(position - i), 1.0);
    if (weight <= 0) continue;
    shape.chips.push_back({.index = i,
                           .left = i * shape.tabWidth + (i > 0 ? kChipGap : 0),
                           .right = (i + 1) * shape.tabWidth - (i < count - 1 ? kChipGap : 0),
                           .weight = weight});
  }
  shape.left = std::max(position * shape.tabWidth, -reach);
  shape.right = std::min(shape.left + shape.tabWidth, width + reach);
  shape.sheetLeft = -reach;
  shape.sheetRight = width + reach;
  shape.leftFree = std::max(shape.left - shape.sheetLeft, 0.0);
  shape.rightFree = std::max(shape.sheetRight - shape.right, 0.0);
  // Flare and outer corner each take at most half the free run, so both arcs fit: 10 free gives 5
  // and 5, 40 gives 8 and 16.
  shape.leftFlare = std::min(shape.leftFree / 2, kMostFlare);
  shape.rightFlare = std::min(shape.rightFree / 2, kMostFlare);
  shape.leftOuter = std::min(shape.leftFree / 2, kMostOuter);
  shape.rightOuter = std::min(shape.rightFree / 2, kMostOuter);
  return shape;
}

}  // namespace zelvo::store
