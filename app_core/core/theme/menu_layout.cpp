/*
 * Works out where menus, submenus and the label-and-control line go, and how menu rows are
 * classed, from plain sizes and flags. Nothing is stored, so callers must pass measured sizes and
 * ask again when the window or the content changes.
 */
#include "core/theme/menu_layout.h"

#include <algorithm>
#include <regex>

namespace zelvo::theme {

namespace {

// std::clamp with a lower bound that wins when the range is empty (a card larger than the window).
double clampLow(double value, double low, double high) { return std::max(low, std::min(value, high)); }

}  // namespace

MenuPoint menuPosition(MenuPoint at, double w, double h, const MenuArea& area) {
  double x = at.x;
  double y = at.y;
  // In a window 400 wide, a 232 wide card asked for at 300 would end at 532, past 392, so it moves
  // to 68. Asked for at 200 it would land at -32 and is held at 8.
  if (x + w > area.width - kMenuMargin) x = clampLow(x - w, kMenuMargin, area.width - kMenuMargin);
  if (y + h > area.height - kMenuMargin - area.safeBottom) {
    y -= h;
    if (y < area.safeTop + kMenuMargin) {
      // Neither side has room, so the card rests on the bottom margin; if it is taller than the
      // space, the top limit wins and it runs over the bottom.
      y = clampLow(area.height - kMenuMargin - area.safeBottom - h, area.safeTop + kMenuMargin, area.height);
    }
  }
  return {x, y};
}

double submenuMaxWidth(const MenuArea& area) { return std::max(0.0, area.width - 2 * kMenuMargin); }

double submenuMaxHeight(const MenuArea& area) {
  return std::max(0.0, area.height - 2 * kMenuMargin - area.safeTop - area.safeBottom);
}

MenuPoint submenuPosition(const Box& row, double w, double h, const MenuArea& area) {
  double x = row.x + row.width + 2;
  if (x + w > area.width - kMenuMargin) x = clampLow(row.x - w - 2, kMenuMargin, area.width - kMenuMargin);
  double y = row.y - 5;
  const double bottom = area.height - kMenuMargin - area.safeBottom;
  if (y + h > bottom) y = clampLow(bottom - h, area.safeTop + kMenuMargin, bottom);
  return {x, y};
}

MenuPoint menuUnder(const Box& control) { return {control.x, control.y + control.height + kMenuUnderGap}; }

bool isShortcut(std::string_view hint) {
  if (hint.find('+') != std::string_view::npos) return true;
  // Compiled once, on first use. The match is case-sensitive and covers the whole hint.
  static const std::regex named("^(Esc|Enter|Tab|F[0-9]{1,2})$");
  return std::regex_match(hint.begin(), hint.end(), named);
}

MenuRowKind menuRowKind(bool hasValue, bool hasSubmenu, bool enabled, bool hasReason) {
  // Tested first, so a disabled row with neither value nor submenu is a heading even when it has a
  // reason.
  if (!hasValue && !hasSubmenu && !enabled) return MenuRowKind::heading;
  if (!enabled && hasReason) return MenuRowKind::disabledWithReason;
  return MenuRowKind::actionable;
}

bool dividerBefore(MenuRowKind previous, bool previousDestructive, bool destructive) {
  return previous == MenuRowKind::heading || (destructive && !previousDestructive);
}

bool labelAndControlStacked(double width, double controlWidth, double labelWidth) {
  const double room = width - controlWidth - kLabelControlGap;
  // At width 300 with a control of 150 the room is 130: a label of 200 stacks, while one of 100
  // stays beside.
  return room < std::min(labelWidth, kLabelMinimumRoom);
}

double labelWidthBeside(double width, double controlWidth) {
  return std::max(0.0, width - controlWidth - kLabelControlGap);
}

LabelAndControlPlacement placeLabelAndControl(bool stacked, double width, double labelHeight, double controlWidth,
                                              double controlHeight) {
  if (stacked) {
    const double controlY = labelHeight + kLabelControlStackGap;
    return {{0, 0, width, labelHeight}, {0, controlY, controlWidth, controlHeight}, controlY + controlHeight};
  }
  const double height = std::max(labelHeight, controlHeight);
  // The shorter child is centred against the taller: heights 20 and 34 put the label at y 7.
  return {{0, (height - labelHeight) / 2, labelWidthBeside(width, controlWidth), labelHeight},
          {width - controlWidth, (height - controlHeight) / 2, controlWidth, controlHeight},
          height};
}

}  // namespace zelvo::theme
