#pragma once

#include <cairomm/context.h>

#include <optional>

#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/icons/svg_path.h"

namespace zelvo::ui {

// Alpha factors of the soft paints of two-tone icons.
inline constexpr double kIconTintAlpha = 0.18;
inline constexpr double kIconShadeAlpha = 0.34;

// Adds the outline of `path` to the canvas's current path, in the canvas's units.
void addSvgPath(const Cairo::RefPtr<Cairo::Context>& canvas, const SvgPath& path);

// The colour a knockout shape is filled with when the caller names none: the ground most icons stand on.
theme::Color defaultIconKnockout();

// Paints the icon `spec` in a `size` x `size` box at the canvas origin. The stroke width is in grid units, so it grows with
// the size like the shapes do. Shapes whose path data could not be read are skipped.
void paintIconSpec(const Cairo::RefPtr<Cairo::Context>& canvas, const IconSpec& spec, const theme::Color& color,
                   const std::optional<theme::Color>& knockout, double size, double strokeWidth,
                   const std::optional<theme::Color>& tint = std::nullopt);

// What one icon element paints; a new one asks for a repaint only when something visible changed.
struct IconPainter {
  const IconSpec* spec = nullptr;  // not owned: icons are long-lived constants
  theme::Color color;
  theme::Color tint;
  theme::Color knockout;
  double strokeWidth = 1.7;

  bool shouldRepaint(const IconPainter& old) const;
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double size) const;
};

}  // namespace zelvo::ui
