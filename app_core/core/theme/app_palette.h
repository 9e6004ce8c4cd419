#pragma once

#include "core/theme/color.h"

namespace zelvo::theme {

enum class Brightness { dark, light };

// One complete set of colour roles. The app has exactly two: AppPalette::dark() and AppPalette::light().
struct AppPalette {
  Brightness brightness = Brightness::dark;

  Color bg;
  Color surface1;
  Color surface2;
  Color surface3;
  Color navSurface;
  Color divider;
  Color border;
  Color borderStrong;
  Color accent;
  Color accentSubtleSolid;
  Color accentTint;
  Color onAccent;
  Color textPrimary;
  Color textSecondary;
  Color textMuted;
  Color textDisabled;
  Color online;
  Color warning;
  Color error;
  Color offline;
  Color maintenance;
  Color track;
  Color trackStrong;
  Color scrim;
  Color shimmer;
  Color edgeLit;
  Color edgeLitStrong;

  double shadowStrength = 1.0;  // multiplies every shadow opacity
  double glowStrength = 1.0;    // multiplies every glow opacity

  static const AppPalette& dark();
  static const AppPalette& light();

  // Surfaces are lit from above when they are brighter than the page (dark palette), shaded otherwise.
  bool isRaised() const;
  VerticalGradient sheen(Color color, double amount) const;
  // A border that catches light on its upper edge: `light` composited over `base` at the top, `base` below.
  VerticalGradient litBorder(Color base, Color light) const;

  bool operator==(const AppPalette&) const = default;
};

// WCAG 2.0 relative luminance (0.03928 threshold); alpha is ignored.
double relativeLuminance(Color color);

// Colour mixes, component-wise on fractions, alpha included.
Color lift(Color color, double amount);   // toward opaque white
Color shade(Color color, double amount);  // toward opaque black
Color sourceOver(Color top, Color below);

}  // namespace zelvo::theme
