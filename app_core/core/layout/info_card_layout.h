#pragma once

namespace zelvo::layout {

struct CardRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool operator==(const CardRect&) const = default;
};

// The measures of an info card, in logical pixels.
struct InfoCardMetrics {
  static constexpr double maxWidth = 320;
  static constexpr double margin = 12;  // from the layer's edges
  static constexpr double gap = 6;      // between the button and the card
  static constexpr double leadIn = 22;  // the card's left edge stands this far left of the button's centre
};

// The largest card that fits a layer of `layerWidth` x `layerHeight` with insets `padTop` and `padBottom`.
struct CardLimits {
  double maxWidth;
  double maxHeight;
  bool operator==(const CardLimits&) const = default;
};
CardLimits infoCardLimits(double layerWidth, double layerHeight, double padTop, double padBottom);

// Where a card of `width` x `height` (within the limits) stands for a button whose box is `anchor`: below the
// button, else above it, else resting on the lower limit without crossing the upper one; its left edge 22 px left
// of the button's centre and 12 px inside the layer.
CardRect infoCardPlacement(double layerWidth, double layerHeight, double padTop, double padBottom, CardRect anchor,
                           double width, double height);

// The top padding that centres the 16 px info mark on the first line of a label at `fontSize` (after the desktop's
// text scale) with line-height factor `lineHeight`.
constexpr double infoMarkTopPadding(double fontSize, double lineHeight) {
  const double pad = (fontSize * lineHeight - 16) / 2;
  return pad > 0 ? pad : 0;
}

}  // namespace zelvo::layout
