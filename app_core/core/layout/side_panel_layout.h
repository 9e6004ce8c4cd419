#pragma once

namespace zelvo::layout {

// Where a side panel stands across a window of `windowWidth`; it is always as high as the window.
struct SidePanelSpan {
  double x;
  double width;
  bool narrow;  // the window is too narrow for the panel beside it: the panel covers it whole
  bool operator==(const SidePanelSpan&) const = default;
};

// A panel of `width` is narrow-window below `inset` + `width` + 120; a right panel then lies against the right
// edge, a left one `inset` from the left edge (the inset moves left panels only).
constexpr SidePanelSpan sidePanelSpan(double windowWidth, double inset, double width, bool left) {
  if (windowWidth < inset + width + 120) return {0, windowWidth, true};
  return {left ? inset : windowWidth - width, width, false};
}

// The horizontal offset of the panel, as a share of the page's width, at eased transition progress `eased`
// (0 hidden, 1 in place): a right panel comes from 0.12 to the right, a left one from 0.06 to the left.
constexpr double sidePanelSlide(double eased, bool left) { return (1.0 - eased) * (left ? -0.06 : 0.12); }

}  // namespace zelvo::layout
