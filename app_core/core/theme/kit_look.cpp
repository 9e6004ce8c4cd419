/*
 * Stateless rules that turn a control's state into what is drawn: marks, wash strength, row
 * height, label colour and insets.
 */
#include "core/theme/kit_look.h"

#include <algorithm>

#include "core/theme/layout_tokens.h"

namespace zelvo::theme {

CheckMark checkMarkOf(bool value, bool partial) {
  if (value) return CheckMark::check;
  return partial ? CheckMark::bar : CheckMark::none;
}

double circleActionWash(Brightness brightness, bool hovered) {
  const double base = brightness == Brightness::dark ? 0.075 : 0.06;
  return hovered ? base + 0.05 : base;
}

double settingsRowMinHeight(bool hasSubtitle) { return hasSubtitle ? Density::rowTall : Density::row; }

Color rowLabelColor(std::optional<Color> titleColor, const AppPalette& palette) {
  if (!titleColor || *titleColor == palette.accent) return palette.textPrimary;
  return *titleColor;
}

double dividerInset(const std::vector<GroupChild>& children) {
  bool anyRowWithIcon = false;
  for (const auto child : children) {
    if (child == GroupChild::viewAll) continue;
    // One such child settles the inset for the entire group, whatever follows it.
    if (child != GroupChild::rowWithIcon) return 16;
    anyRowWithIcon = true;
  }
  return anyRowWithIcon ? 44 : 16;
}

// With a tap target of 34 the difference is -2, so this yields 0; it turns positive only for
// targets above 36.
double backChipOverhang() { return std::max(0.0, Density::tapTarget - 36); }

}  // namespace zelvo::theme
