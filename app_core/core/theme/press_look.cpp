/*
 * Turns palette colours and control state into the look and geometry of pressable controls. The
 * functions keep no state, so the same input gives the same result. Selected chips and a
 * switched-on switch share one accent gradient, and the remaining looks rely on borders and ink
 * alone.
 */
#include "core/theme/press_look.h"

#include <algorithm>
#include <cmath>

namespace zelvo::theme {

namespace {
VerticalGradient fillOf(Color color) { return {lift(color, 0.1), color}; }
}  // namespace

Box focusRingOutline(double width, double height, double gap) {
  // Half the stroke is added in the gap's own direction: gap 2 gives 3, so a surface 100 wide gets
  // x -3 and width 106; gap -2 gives x 3 and width 94.
  const double grow = gap >= 0 ? gap + kFocusRingStroke / 2 : gap - kFocusRingStroke / 2;
  return {-grow, -grow, width + 2 * grow, height + 2 * grow};
}

double focusRingRadius(double radius, double gap) {
  const double grow = gap >= 0 ? gap + kFocusRingStroke / 2 : gap - kFocusRingStroke / 2;
  return std::max(0.0, radius + grow);
}

double disabledOpacity(Brightness brightness) { return brightness == Brightness::dark ? 0.45 : 0.58; }

std::optional<Color> hoverTint(const AppPalette& palette, bool hovered, bool pressed) {
  if (!hovered) return std::nullopt;
  return palette.textPrimary.withAlpha(pressed ? 0.08 : 0.05);
}

bool isRightClickPress(bool fromMouse, unsigned button, unsigned heldMask) {
  return fromMouse && button == 3 && heldMask == 0;
}

ChipDecoration ChipLook::decoration(bool selected, const AppPalette& palette, bool unavailable) {
  // Selection outranks unavailability here and in ink(), so accent fill and onAccent text stay
  // paired.
  if (selected) return {fillOf(palette.accent), palette.accent};
  if (unavailable) return {std::nullopt, palette.border.withAlpha(0.55)};
  return {std::nullopt, palette.border};
}

Color ChipLook::ink(bool selected, const AppPalette& palette, bool unavailable) {
  if (selected) return palette.onAccent;
  return unavailable ? palette.textMuted : palette.textPrimary;
}

SwitchLook switchLook(bool on, const AppPalette& palette) {
  if (on) return {fillOf(palette.accent), std::nullopt, palette.onAccent};
  return {std::nullopt, palette.borderStrong, palette.textSecondary};
}

double switchThumbX(double progress) {
  const double left = kSwitchInset;
  // The thumb travels from 3 to 44 - 3 - 20 = 21; progress 0.5 puts it at 12.
  const double right = kSwitchWidth - kSwitchInset - kSwitchThumb;
  return left + (right - left) * std::clamp(progress, 0.0, 1.0);
}

Color textButtonColor(std::optional<Color> requested, const AppPalette& palette) {
  if (!requested || *requested == palette.accent) return palette.textPrimary;
  return *requested;
}

std::optional<Color> iconButtonBorder(std::optional<Color> outline, const AppPalette& palette) {
  if (!outline) return std::nullopt;
  // The marker has zero alpha, so passed on unchanged it would give an invisible border.
  if (*outline == kBorderRoleMarker) return palette.border;
  return outline;
}

}  // namespace zelvo::theme
