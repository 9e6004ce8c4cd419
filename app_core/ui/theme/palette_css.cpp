/*
 * Turns an AppPalette into the text of a GTK stylesheet. A role table pairs each CSS name with its
 * colour, and paletteCss walks it twice, first defining the names and then writing the classes
 * that refer to them. Colours are formatted in one place, which cssColor also exposes. Nothing is
 * kept between calls, so a changed palette needs its stylesheet built again.
 */
#include "ui/theme/palette_css.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace zelvo::ui {

namespace {

using theme::AppPalette;
using theme::Color;

std::string css(Color color) {
  char text[64];
  const std::uint32_t argb = color.argb();
  // Red, green and blue are bytes of the packed value, while alpha is written from its own field
  // as a fraction: 0.35 becomes 0.3500.
  std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.4f)", (argb >> 16) & 0xFFu, (argb >> 8) & 0xFFu, argb & 0xFFu,
                color.alpha);
  return text;
}

}  // namespace

std::string cssColor(Color color) { return css(color); }

namespace {

std::vector<std::pair<const char*, Color>> roles(const AppPalette& p) {
  // Here brightness only picks the alpha of the soft tints, such as 0.14 or 0.12 for accentSoft.
  const bool dark = p.brightness == theme::Brightness::dark;
  return {
      {"bg", p.bg},
      {"surface1", p.surface1},
      {"surface2", p.surface2},
      {"surface3", p.surface3},
      {"navSurface", p.navSurface},
      {"divider", p.divider},
      {"border", p.border},
      {"borderStrong", p.borderStrong},
      {"accent", p.accent},
      {"accentSubtleSolid", p.accentSubtleSolid},
      {"accentTint", p.accentTint},
      {"onAccent", p.onAccent},
      {"textPrimary", p.textPrimary},
      {"textSecondary", p.textSecondary},
      {"textMuted", p.textMuted},
      {"textDisabled", p.textDisabled},
      {"online", p.online},
      {"warning", p.warning},
      {"error", p.error},
      {"offline", p.offline},
      {"maintenance", p.maintenance},
      {"track", p.track},
      {"trackStrong", p.trackStrong},
      {"scrim", p.scrim},
      {"shimmer", p.shimmer},
      {"edgeLit", p.edgeLit},
      {"edgeLitStrong", p.edgeLitStrong},
      {"accentSoft", p.accent.withAlpha(dark ? 0.14 : 0.12)},
      {"onlineSoft", p.online.withAlpha(dark ? 0.12 : 0.11)},
      {"warningSoft", p.warning.withAlpha(dark ? 0.12 : 0.11)},
  };
}

}  // namespace

std::string paletteCss(const AppPalette& palette) {
  std::string out;
  const auto all = roles(palette);
  for (const auto& [name, color] : all) out += "@define-color " + std::string(name) + " " + css(color) + ";\n";
  // The role bg yields .bg-bg and .fg-bg, both through the name @bg.
  for (const auto& [name, color] : all) {
    out += ".bg-" + std::string(name) + " { background-color: @" + name + "; }\n";
    out += ".fg-" + std::string(name) + " { color: @" + name + "; }\n";
  }
  out += "window { background-color: @bg; color: @textPrimary; caret-color: @accent; font-family: Sora; }\n";
  // This tint has no role in the table, so its value is written out.
  out += "selection, *:selected { background-color: " + css(palette.accent.withAlpha(0.35)) + "; }\n";
  return out;
}

}  // namespace zelvo::ui
