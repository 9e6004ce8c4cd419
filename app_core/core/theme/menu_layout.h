#pragma once

#include <string_view>

#include "core/theme/press_look.h"

namespace zelvo::theme {

// Placement and structure rules of the app menu and the label-and-control line, in logical pixels.

struct MenuPoint {
  double x = 0;
  double y = 0;
  bool operator==(const MenuPoint&) const = default;
};

// The window the menu lives in: its size and the safe-area insets at the top and bottom.
struct MenuArea {
  double width = 0;
  double height = 0;
  double safeTop = 0;
  double safeBottom = 0;
};

inline constexpr double kMenuWidth = 232;
inline constexpr double kSubmenuWidth = 240;
inline constexpr double kMenuMargin = 8;
inline constexpr double kMenuUnderGap = 4;
inline constexpr int kSubmenuCloseDelayMs = 250;
inline constexpr int kMenuTransitionMs = 120;
inline constexpr int kMenuTooltipDelayMs = 400;

// Where the main card of w x h stands when asked for at `at`: to the left of the point when it would pass the
// right margin, above it when it would pass the bottom margin, pushed against the bottom when neither fits.
MenuPoint menuPosition(MenuPoint at, double w, double h, const MenuArea& area);

// The largest submenu card.
double submenuMaxWidth(const MenuArea& area);
double submenuMaxHeight(const MenuArea& area);

// Where a submenu card of w x h stands beside the row `row` (stage coordinates): right of it, else left.
MenuPoint submenuPosition(const Box& row, double w, double h, const MenuArea& area);

// The point a menu belonging to `control` opens at: its bottom-left corner, 4 lower.
MenuPoint menuUnder(const Box& control);

// Whether a row's hint is a key shortcut ("Ctrl+N", "Esc", "F12"), drawn in the monospace face.
bool isShortcut(std::string_view hint);

enum class MenuRowKind {
  heading,             // no value, no submenu, not enabled: a caption naming the rows after it
  disabledWithReason,  // cannot be chosen and says why
  actionable,          // everything else; a disabled one without a reason has a disabled press surface
};
MenuRowKind menuRowKind(bool hasValue, bool hasSubmenu, bool enabled, bool hasReason);

// A divider goes before a row (not the first) after a heading, or when the row is destructive and the row before
// it is not.
bool dividerBefore(MenuRowKind previous, bool previousDestructive, bool destructive);

// The label-and-control line: the gap beside and under the label, and whether the two stack at `width` when the
// control's widest size is `controlWidth` and the label's is `labelWidth`.
inline constexpr double kLabelControlGap = 20;
inline constexpr double kLabelControlStackGap = 10;
inline constexpr double kLabelMinimumRoom = 140;
bool labelAndControlStacked(double width, double controlWidth, double labelWidth);
// The width the label gets beside a control of `controlWidth`.
double labelWidthBeside(double width, double controlWidth);

struct LabelAndControlPlacement {
  Box label;
  Box control;
  double height = 0;
  bool operator==(const LabelAndControlPlacement&) const = default;
};
// Where the two children lie once their sizes at the widths above are known.
LabelAndControlPlacement placeLabelAndControl(bool stacked, double width, double labelHeight, double controlWidth,
                                              double controlHeight);

}  // namespace zelvo::theme
