/*
 * Builds every shadow as a list of one, with an alpha multiplied by a strength from the current
 * palette: shadowStrength for the black ones, glowStrength for the coloured glow. The palette is
 * read on each call, so a list kept by a caller holds the strength of its time.
 */
#include "core/theme/shadows.h"

#include "core/theme/app_colors.h"

namespace zelvo::theme {
namespace {

std::vector<BoxShadow> black(double alpha, double offsetY, double blurRadius) {
  const Color color = Color::fromArgb(0xFF000000).withAlpha(alpha * AppColors::palette().shadowStrength);
  return {BoxShadow{.color = color, .offsetX = 0, .offsetY = offsetY, .blurRadius = blurRadius}};
}

}  // namespace

std::vector<BoxShadow> Shadows::card() { return black(0.35, 10, 28); }
std::vector<BoxShadow> Shadows::sheet() { return black(0.45, -12, 40); }
std::vector<BoxShadow> Shadows::toast() { return black(0.40, 12, 32); }
std::vector<BoxShadow> Shadows::orb() { return black(0.40, 8, 24); }
std::vector<BoxShadow> Shadows::control() { return black(0.20, 3, 10); }

std::vector<BoxShadow> Shadows::glow(Color color, double opacity, double blurRadius) {
  const Color glowColor = color.withAlpha(opacity * AppColors::palette().glowStrength);
  return {BoxShadow{.color = glowColor, .offsetX = 0, .offsetY = 6, .blurRadius = blurRadius}};
}

}  // namespace zelvo::theme
