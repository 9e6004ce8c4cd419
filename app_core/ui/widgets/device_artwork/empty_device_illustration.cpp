/*
 * Draws two tilted ghost phones and, over them, an upright front phone with a signal mark in its
 * middle. The static paint works at the origin in a fixed 150 × 170 box, and the widget only
 * centres that box in its allocation and passes the current palette. Order matters, since later
 * shapes cover earlier ones.
 */
#include "ui/widgets/device_artwork/empty_device_illustration.h"

#include <cmath>

#include "core/theme/app_colors.h"
#include "ui/widgets/device_artwork/screen_painters.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

namespace {

constexpr double kGhostWidth = 76, kGhostHeight = 132, kGhostRadius = 16, kGhostTurn = 10 * M_PI / 180;
constexpr double kFrontX = 33, kFrontY = 6, kFrontWidth = 84, kFrontHeight = 148, kFrontRadius = 18;
constexpr double kEmptyGlyph = 40;

// A phone shape filled and bordered by one unit inside its edge.
void phoneShape(cairo_t* cr, double x, double y, double width, double height, double radius, theme::Color fill,
                theme::Color border) {
  roundedRectangle(cr, x, y, width, height, radius);
  setSourceColor(cr, fill);
  cairo_fill(cr);
  // A stroke spreads half its width to each side of the path, so a half-unit inset keeps the
  // one-unit border wholly inside the filled shape.
  roundedRectangle(cr, x + 0.5, y + 0.5, width - 1, height - 1, radius - 0.5);
  setSourceColor(cr, border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// A ghost with its top-left corner at (x, y), turned by `angle` (clockwise positive) about its centre.
void ghost(cairo_t* cr, double x, double y, double angle, const theme::AppPalette& palette) {
  cairo_save(cr);
  // Cairo rotates about the origin, so the origin moves to the ghost's centre first and the shape
  // is then drawn from minus half its size.
  cairo_translate(cr, x + kGhostWidth / 2, y + kGhostHeight / 2);
  cairo_rotate(cr, angle);
  phoneShape(cr, -kGhostWidth / 2, -kGhostHeight / 2, kGhostWidth, kGhostHeight, kGhostRadius, palette.surface1,
             palette.divider);
  cairo_restore(cr);
}

}  // namespace

EmptyDeviceIllustration::EmptyDeviceIllustration()
    : PaintedBox([](int& w, int& h) { w = static_cast<int>(kWidth), h = static_cast<int>(kHeight); },
                 [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   cairo_t* cr = canvas->cobj();
                   cairo_save(cr);
                   cairo_translate(cr, (width - kWidth) / 2, (height - kHeight) / 2);
                   paint(cr, theme::AppColors::palette());
                   cairo_restore(cr);
                 },
                 8) {}

void EmptyDeviceIllustration::paint(cairo_t* cr, const theme::AppPalette& palette) {
  // The ghosts mirror each other: unturned, they span x 8 to 84 and 66 to 142. The left one turns
  // anticlockwise and the right one clockwise, so their tops lean outwards.
  ghost(cr, 8, 22, -kGhostTurn, palette);
  ghost(cr, kWidth - 8 - kGhostWidth, 22, kGhostTurn, palette);
  phoneShape(cr, kFrontX, kFrontY, kFrontWidth, kFrontHeight, kFrontRadius, palette.surface3,
             palette.accent.withAlphaScaled(0.4));
  cairo_save(cr);
  // Centres the glyph on the front phone: x = 33 + (84 - 40) / 2 = 55 and y = 6 + (148 - 40) / 2 =
  // 60.
  cairo_translate(cr, kFrontX + (kFrontWidth - kEmptyGlyph) / 2, kFrontY + (kFrontHeight - kEmptyGlyph) / 2);
  paintSignalGlyph(cr, kEmptyGlyph, palette);
  cairo_restore(cr);
}

}  // namespace zelvo::ui
