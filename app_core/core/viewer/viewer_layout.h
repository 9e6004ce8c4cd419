#pragma once

#include <optional>
#include <string>

#include "core/layout/modal_placement.h"
#include "core/models/preferences.h"

namespace zelvo::viewer {

// The viewer's fixed measures.
inline constexpr double kPictureSide = 10;
inline constexpr double kPictureBottom = 58;
inline constexpr double kNavigationRow = 44;
inline constexpr double kNavigationBottom = 6;
inline constexpr double kPanelExpanded = 320;
inline constexpr double kPanelCompactInApp = 56;
inline constexpr double kSidePage = 480;
inline constexpr double kMinPictureWidth = 260;
inline constexpr double kWindowExtraHeight = 68;
inline constexpr double kLoadingAspect = 0.45;
inline constexpr double kZoomMin = 1.0;
inline constexpr double kZoomMax = 2.5;
inline constexpr double kZoomLabelAbove = 1.02;
// Top of the overlays over the picture (the fingerprint prompts, the statistics).
inline constexpr double kOverlayTop = 18;

// What lies right of the picture: the panel's width, what of it and of the side page stands beside the picture
// (0 when laid over it), and the right inset the picture keeps clear.
struct RightColumn {
  double panelWidth = 0;
  double panelBeside = 0;
  double sideBeside = 0;
  double inset() const { return panelBeside + sideBeside; }
};

struct ColumnInput {
  double width = 0;
  bool panelShown = false;
  bool compactControls = false;
  bool sideOpen = false;
  bool inWindow = false;
  double windowPictureHeight = 0;  // the screen height less the window's extra height
};
RightColumn rightColumn(const ColumnInput& in);

// The compact rail of a viewer window: 0.055 of the picture height, 40 to 52.
double railWidthInWindow(double pictureHeight);

// The panel shows beside the picture in a viewer window always, in the main window unless it is compact.
bool panelShown(bool inWindow, bool compactSizeClass);

// The picture's top margin: 14 below a top inset, else 10.
double pictureTop(double topInset);

using Box = layout::Rect;

// A child of `aspect` (width over height) in an area of `width` by `height`: contained (as large as fits, centred)
// or covering (filling the area, centred, overflowing it). An aspect not above 0 fills the area.
Box fitPicture(double width, double height, double aspect, models::StreamFit fit);

// `box` magnified by `zoom` about the area's centre.
Box zoomed(const Box& box, double areaWidth, double areaHeight, double zoom);

double clampZoom(double scale);
// "250%" above 1.02, else none.
std::optional<std::string> zoomLabel(double zoom);

// The aspect lock a viewer window asks for: width = ratio x (height - extraHeight) + extraWidth.
struct WindowShape {
  double ratio = 0;
  double extraWidth = 0;
  double extraHeight = kWindowExtraHeight;
};
WindowShape windowShape(double aspect, bool compactControls, double pictureHeight, bool sideOpen);

}  // namespace zelvo::viewer
