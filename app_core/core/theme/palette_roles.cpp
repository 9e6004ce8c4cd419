#include "core/theme/palette_roles.h"

namespace zelvo::theme {

Color sameRoleIn(const AppPalette& from, const AppPalette& to, Color colour) {
  // Matched in this order: where two roles share a colour, the first one named here is taken.
  constexpr Color AppPalette::*kRoles[] = {
      &AppPalette::textPrimary, &AppPalette::textSecondary,     &AppPalette::textMuted,   &AppPalette::textDisabled,
      &AppPalette::accent,      &AppPalette::onAccent,          &AppPalette::online,      &AppPalette::warning,
      &AppPalette::error,       &AppPalette::offline,           &AppPalette::maintenance, &AppPalette::bg,
      &AppPalette::surface1,    &AppPalette::surface2,          &AppPalette::surface3,    &AppPalette::navSurface,
      &AppPalette::divider,     &AppPalette::border,            &AppPalette::borderStrong, &AppPalette::accentTint,
      &AppPalette::accentSubtleSolid, &AppPalette::track,       &AppPalette::trackStrong, &AppPalette::scrim,
      &AppPalette::shimmer,     &AppPalette::edgeLit,           &AppPalette::edgeLitStrong,
  };
  for (Color AppPalette::*role : kRoles) {
    const Color was = from.*role;
    if (was.red != colour.red || was.green != colour.green || was.blue != colour.blue) continue;
    const Color now = to.*role;
    // A role drawn at part of its strength stays at that part.
    return was.alpha > 0 ? now.withAlphaScaled(colour.alpha / was.alpha) : now.withAlpha(colour.alpha);
  }
  return colour;
}

}  // namespace zelvo::theme
