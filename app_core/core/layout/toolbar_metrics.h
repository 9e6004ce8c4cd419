#pragma once

namespace zelvo::layout {

// The pane toolbar and its buttons.
inline constexpr double kPaneToolbarHeight = 46;
inline constexpr double kPaneToolbarPadding = 16;  // left and right
inline constexpr double kPaneToolbarGap = 8;       // after each leading element, before each trailing one

inline constexpr double kToolbarButtonHeight = 28;
inline constexpr double kToolbarButtonRadius = 10;
inline constexpr double kToolbarButtonBorder = 1;
inline constexpr double kToolbarButtonPadding = 10;          // left and right, with a label
inline constexpr double kToolbarIconButtonPadding = 7.5;     // left and right, icon only
inline constexpr double kToolbarIconSize = 13;
inline constexpr double kToolbarIconLabelGap = 7;
// What `toolbarButtonWidth` adds to the label for the padding on the right and both borders.
inline constexpr double kToolbarButtonExtra = 20;

// A labelled button's width for a label `labelWidth` wide: 22 plus `extra`; with the default extra that is
// border, padding, icon, gap, label, padding and border.
inline constexpr double toolbarButtonWidth(double labelWidth, double extra = kToolbarButtonExtra) {
  return labelWidth + 22 + extra;
}
// An icon-only button: padding, icon, padding and both borders.
inline constexpr double kToolbarIconButtonWidth =
    2 * kToolbarIconButtonPadding + kToolbarIconSize + 2 * kToolbarButtonBorder;

// The drawn width of a labelled button, from its parts.
inline constexpr double toolbarButtonDrawnWidth(double labelWidth) {
  return 2 * kToolbarButtonBorder + 2 * kToolbarButtonPadding + kToolbarIconSize + kToolbarIconLabelGap + labelWidth;
}
static_assert(toolbarButtonDrawnWidth(50) == toolbarButtonWidth(50));
static_assert(kToolbarIconButtonWidth == 30);

}  // namespace zelvo::layout
