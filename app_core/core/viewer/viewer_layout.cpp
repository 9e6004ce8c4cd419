/*
 * Works out the viewer's geometry as pure arithmetic, with no state between calls. rightColumn
 * decides what stands beside the picture, fitPicture places the picture in the area it is given,
 * and zoomed enlarges a box. windowShape expresses the same rail and side page widths as a linear
 * aspect lock, so it has to follow the clamping in railWidthInWindow.
 */
#include "core/viewer/viewer_layout.h"

#include <algorithm>
#include <cmath>

namespace zelvo::viewer {

namespace {
constexpr double kRailFraction = 0.055;
constexpr double kRailMin = 40;
constexpr double kRailMax = 52;
constexpr double kWindowGaps = 20;
}  // namespace

// The fraction decides only between the two limits: a height of 800 gives 44, 600 would give 33
// and is raised to 40, and 1000 would give 55 and is cut to 52.
double railWidthInWindow(double pictureHeight) {
  return std::clamp(pictureHeight * kRailFraction, kRailMin, kRailMax);
}

bool panelShown(bool inWindow, bool compactSizeClass) { return inWindow || !compactSizeClass; }

double pictureTop(double topInset) { return topInset > 0 ? 14 : 10; }

RightColumn rightColumn(const ColumnInput& in) {
  RightColumn column;
  column.panelWidth = !in.compactControls ? kPanelExpanded
                      : in.inWindow       ? railWidthInWindow(in.windowPictureHeight)
                                          : kPanelCompactInApp;
  // A part stays at 0, meaning laid over the picture, when placing it beside would leave under
  // 260. The panel is tested first and the side page gets what remains: at width 1000 a panel of
  // 320 fits, but 1000 - 320 - 480 = 200, so the side page overlays.
  if (in.panelShown && in.width - column.panelWidth >= kMinPictureWidth) column.panelBeside = column.panelWidth;
  if (in.sideOpen && in.width - column.panelBeside - kSidePage >= kMinPictureWidth) column.sideBeside = kSidePage;
  return column;
}

Box fitPicture(double width, double height, double aspect, models::StreamFit fit) {
  // The negated test also catches a NaN aspect, and the size tests keep the division below from
  // dividing by zero.
  if (!(aspect > 0) || width <= 0 || height <= 0) return {0, 0, std::max(width, 0.0), std::max(height, 0.0)};
  const bool wider = aspect > width / height;  // the picture is wider than the area
  double w = 0;
  double h = 0;
  if (fit == models::StreamFit::contain) {
    w = wider ? width : height * aspect;
    h = wider ? width / aspect : height;
  } else {
    w = wider ? aspect * height : width;
    h = wider ? height : width / aspect;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

Box zoomed(const Box& box, double areaWidth, double areaHeight, double zoom) {
  const double cx = areaWidth / 2;
  const double cy = areaHeight / 2;
  return {cx + (box.x - cx) * zoom, cy + (box.y - cy) * zoom, box.width * zoom, box.height * zoom};
}

double clampZoom(double scale) { return std::clamp(scale, kZoomMin, kZoomMax); }

std::optional<std::string> zoomLabel(double zoom) {
  if (!(zoom > kZoomLabelAbove)) return std::nullopt;
  return std::to_string(static_cast<int>(std::lround(zoom * 100))) + "%";
}

WindowShape windowShape(double aspect, bool compactControls, double pictureHeight, bool sideOpen) {
  const double side = sideOpen ? kSidePage : 0;
  const double panel = compactControls ? railWidthInWindow(pictureHeight) : kPanelExpanded;
  const double scaled = pictureHeight * kRailFraction;
  // While the rail is unclamped its width grows with the height, so that growth belongs in the
  // ratio. With aspect 0.5 and height 800 the ratio is 0.555 and the extra width 44 + 20 - 44 =
  // 20, giving 464 = 400 + 44 + 20. A clamped rail is constant and goes wholly into extraWidth.
  const double fraction = compactControls && scaled > kRailMin && scaled < kRailMax ? kRailFraction : 0;
  WindowShape shape;
  shape.ratio = aspect + fraction;
  shape.extraWidth = panel + kWindowGaps + side - fraction * pictureHeight;
  return shape;
}

}  // namespace zelvo::viewer
