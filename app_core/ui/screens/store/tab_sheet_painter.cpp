/*
 * Paints a row of tabs joined to the sheet below, with the selected tab running into the sheet
 * without a line between them. store::tabSheetShape() supplies the geometry, and paint() lays down
 * the chips, then the selected tab's fill, then one border around tab and sheet. Both later steps
 * share tabOutline(), so fill and border follow the same curve.
 */
#include "ui/screens/store/tab_sheet_painter.h"

#include <algorithm>
#include <numbers>

#include "core/store/tab_sheet_shape.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {
namespace {

constexpr double kOuterBottom = 16;

// A chip's box: rounded top corners, square bottom ones.
void chipPath(cairo_t* cr, double left, double right, double bottom, double radius) {
  // Keeps the two corners from overlapping: a chip 40 wide and 30 high asked for radius 24 gets
  // min(20, 30) = 20.
  radius = std::clamp(radius, 0.0, std::min((right - left) / 2, bottom));
  cairo_new_path(cr);
  cairo_move_to(cr, left, bottom);
  // Cairo joins an arc to the current point with a straight line, which draws the sides and top.
  cairo_arc(cr, left + radius, radius, radius, std::numbers::pi, 1.5 * std::numbers::pi);
  cairo_arc(cr, right - radius, radius, radius, 1.5 * std::numbers::pi, 2 * std::numbers::pi);
  cairo_line_to(cr, right, bottom);
  cairo_close_path(cr);
}

// The selected tab from the foot of its left flare round to the foot of its right flare, its top edge at `top`
// and the sheet's top edge at `base`.
void tabOutline(cairo_t* cr, const store::TabSheetShape& s, double top, double base) {
  // Half a pixel inward, so a one-pixel stroke fills whole pixels: an edge at 10 is drawn at 10.5
  // and covers 10 to 11.
  const double left = s.left + 0.5;
  const double right = s.right - 0.5;
  const double corner = std::clamp(s.corner, 0.0, std::max((right - left) / 2, 0.0));
  cairo_move_to(cr, left - s.leftFlare, base);
  // Turns the other way to make a hollow curve. With left 20.5, flare 8 and base 39.5 it runs from
  // (12.5, 39.5) to (20.5, 31.5).
  cairo_arc_negative(cr, left - s.leftFlare, base - s.leftFlare, s.leftFlare, 0.5 * std::numbers::pi, 0);
  cairo_arc(cr, left + corner, top + corner, corner, std::numbers::pi, 1.5 * std::numbers::pi);
  cairo_arc(cr, right - corner, top + corner, corner, 1.5 * std::numbers::pi, 2 * std::numbers::pi);
  cairo_arc_negative(cr, right + s.rightFlare, base - s.rightFlare, s.rightFlare, std::numbers::pi, 0.5 * std::numbers::pi);
}

}  // namespace

void TabSheetPainter::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const {
  if (count <= 0) return;
  const store::TabSheetShape shape = store::tabSheetShape(count, position, width, overhang);
  cairo_t* cr = canvas->cobj();
  cairo_save(cr);

  // Chips go first so that the selected tab covers them where they overlap.
  for (const store::TabChip& tab : shape.chips) {
    chipPath(cr, tab.left, tab.right, tabHeight, shape.corner);
    setSourceColor(cr, chip.withAlphaScaled(tab.weight));
    cairo_fill(cr);
  }

  // The sheet's top edge runs on the tab row's last line of pixels.
  const double base = tabHeight - 0.5;
  cairo_new_path(cr);
  tabOutline(cr, shape, 0.5, base);
  // Reaches half a pixel below base, so the fill covers the row's last line of pixels.
  cairo_line_to(cr, shape.right + shape.rightFlare, tabHeight);
  cairo_line_to(cr, shape.left - shape.leftFlare, tabHeight);
  cairo_close_path(cr);
  setSourceColor(cr, page);
  cairo_fill(cr);

  const double sheetLeft = shape.sheetLeft;
  const double sheetRight = shape.sheetRight;
  const double bottom = height - 0.5;
  // At most half the sheet's height: with tabHeight 40, height 200 keeps 16, while height 60 gives
  // (59.5 - 39.5) / 2 = 10.
  const double bottomCorner = std::clamp(kOuterBottom, 0.0, std::max((bottom - base) / 2, 0.0));
  cairo_new_path(cr);
  tabOutline(cr, shape, 0.5, base);
  // Continues clockwise from the right flare around the sheet; no segment is drawn beneath the
  // tab, which leaves it open to the sheet.
  cairo_arc(cr, sheetRight - shape.rightOuter, base + shape.rightOuter, shape.rightOuter, 1.5 * std::numbers::pi, 2 * std::numbers::pi);
  cairo_arc(cr, sheetRight - bottomCorner, bottom - bottomCorner, bottomCorner, 0, 0.5 * std::numbers::pi);
  cairo_arc(cr, sheetLeft + bottomCorner, bottom - bottomCorner, bottomCorner, 0.5 * std::numbers::pi, std::numbers::pi);
  cairo_arc(cr, sheetLeft + shape.leftOuter, base + shape.leftOuter, shape.leftOuter, std::numbers::pi, 1.5 * std::numbers::pi);
  cairo_close_path(cr);
  cairo_set_line_width(cr, 1);
  setSourceColor(cr, border);
  cairo_stroke(cr);
  cairo_restore(cr);
}

bool TabSheetPainter::shouldRepaint(const TabSheetPainter& old) const {
  return count != old.count || position != old.position || tabHeight != old.tabHeight || border != old.border ||
         chip != old.chip || page != old.page;
}

}  // namespace zelvo::ui
