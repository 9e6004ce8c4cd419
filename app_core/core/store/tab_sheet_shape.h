#pragma once

#include <chrono>
#include <vector>

namespace zelvo::store {

// How long a change of plan tab takes: the selection and the plan's figures move that long; nothing moves under
// reduced motion.
std::chrono::milliseconds swapOf(bool reducedMotion);

// The tab row's height for the desktop's text scale: 1.3 lines of 13.5-point text plus 20, within 42 to 64.
double planTabHeight(double textScale);

// A faded tab behind the selection: its box (rounded top corners, square bottom) and its weight, 0 to 1, that
// scales the chip colour's opacity.
struct TabChip {
  int index = 0;
  double left = 0;
  double right = 0;
  double weight = 0;
};

// Where the sheet behind the plan tabs runs, in the box's coordinates (the tab row from y = 0 to the tab height,
// the sheet reaching `overhang` - 0.5 beyond the box on both sides).
struct TabSheetShape {
  double tabWidth = 0;
  double corner = 0;  // the tabs' top corner radius
  double left = 0;    // the selected tab's edges
  double right = 0;
  double leftFree = 0;  // from the sheet's left side to the tab, and from the tab to its right side
  double rightFree = 0;
  double leftFlare = 0;  // concave radius where the tab meets the sheet's top edge
  double rightFlare = 0;
  double leftOuter = 0;  // the sheet's top outer corners
  double rightOuter = 0;
  double sheetLeft = 0;  // the sheet's side lines
  double sheetRight = 0;
  std::vector<TabChip> chips;  // tabs of weight above 0, in order
};

// The shape for `count` tabs across `width` with the selection at `position` (a tab index, fractional while it
// moves); none for no tabs.
TabSheetShape tabSheetShape(int count, double position, double width, double overhang);

}  // namespace zelvo::store
