#pragma once

#include <cairomm/context.h>

#include "core/theme/color.h"

namespace zelvo::ui {

// The sheet behind the plan tabs: faded chips for the tabs beside the selection, the selected tab filled with the
// page colour and joined to the sheet below by concave flares, and one outline round both that reaches
// `overhang` - 0.5 beyond the box on either side. The box holds the tab row (`tabHeight` high) over the strip.
struct TabSheetPainter {
  int count = 0;
  double position = 0;  // the selected index, fractional while the selection moves
  double tabHeight = 42;
  double overhang = 10;
  theme::Color border;
  theme::Color chip;
  theme::Color page;

  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const;
  bool shouldRepaint(const TabSheetPainter& old) const;
};

}  // namespace zelvo::ui
