/*
 * Paints a whole drawn phone in layers: shadow, rim, bezel, then the screen's content.
 * paintDeviceArtwork sets a rounded clip and moves the origin to the screen's corner, and
 * paintScreen then picks the painter for the artwork's screen. Those painters therefore work in a
 * box starting at (0, 0) and rely on the clip to cut the corners. Animated values come in through
 * ScreenMotion; an absent level is replaced by the one the artwork itself gives.
 */
#include "ui/widgets/device_artwork/artwork_painter.h"

#include <gdkmm/general.h>

#include <algorithm>

#include "core/models/phone_condition.h"
#include "core/theme/app_text.h"
#include "ui/widgets/device_artwork/artwork_text.h"
#include "ui/widgets/device_artwork/screen_painters.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"

namespace zelvo::ui {

using artwork::ArtworkDetail;
using artwork::ArtworkScreen;
using artwork::DeviceArtwork;

namespace {

void addStop(cairo_pattern_t* pattern, double offset, theme::Color color) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, color.red, color.green, color.blue, color.alpha);
}

// A vertical gradient of colours spread evenly from y to y + height, over the current path.
void fillVertical(cairo_t* cr, const std::vector<theme::Color>& colors, double y, double height) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y, 0, y + height);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Three colours land at 0, 0.5 and 1. A single colour sits at 0, which also avoids dividing by
    // zero.
    addStop(pattern, colors.size() > 1 ? static_cast<double>(i) / static_cast<double>(colors.size() - 1) : 0,
            colors[i]);
  }
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  // The context holds its own reference to the source pattern, so only the creator's reference is
  // dropped here.
  cairo_pattern_destroy(pattern);
}

void paintWallpaper(cairo_t* cr, const DeviceArtwork& artwork, double width, double height) {
  // The glint goes over the wallpaper and under the clock and dots, so it never dulls them.
  fillAligned(cr, artwork::wallpaperOf(artwork.tier), 0, 0, width, height);
  if (auto glint = artwork::glintOf(artwork.tier)) fillAligned(cr, *glint, 0, 0, width, height);
  if (artwork.detail == ArtworkDetail::clock || artwork.detail == ArtworkDetail::clockAndDots) {
    const auto style = theme::AppText::bodyFace(600, artwork::wallpaperClockSize(artwork.width), 1,
                                                {.color = artwork::kWallpaperClockColor, .tabular = true});
    auto line = drawnLine(cr, artwork.clock, style);
    showLineCentred(cr, line.get(), 0, width, artwork::wallpaperClockTop(height));
  }
  if (artwork.detail == ArtworkDetail::clockAndDots) {
    setSourceColor(cr, artwork::kPageDotColor);
    for (const auto& dot : artwork::pageDots(width, height)) {
      // A fresh sub-path for each dot keeps cairo_arc from drawing a line from the previous dot,
      // so one fill can paint them all.
      cairo_new_sub_path(cr);
      cairo_arc(cr, dot.x + dot.size / 2, dot.y + dot.size / 2, dot.size / 2, 0, 2 * M_PI);
    }
    cairo_fill(cr);
  }
}

// Scaled to cover the screen and cropped at its centre.
void paintPicture(cairo_t* cr, const Glib::RefPtr<Gdk::Pixbuf>& image, double width, double height) {
  const double imageWidth = image->get_width(), imageHeight = image->get_height();
  // The larger ratio covers both axes. A 100 × 200 picture on a 90 × 190 screen has ratios 0.9 and
  // 0.95; at 0.95 it becomes 95 × 190 and starts at x = -2.5, losing the same strip on each side.
  const double scale = std::max(width / imageWidth, height / imageHeight);
  cairo_save(cr);
  cairo_translate(cr, (width - imageWidth * scale) / 2, (height - imageHeight * scale) / 2);
  cairo_scale(cr, scale, scale);
  // With false the wrapper takes a reference of its own and releases that one, so the caller's
  // context stays alive.
  auto context = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false));
  Gdk::Cairo::set_source_pixbuf(context, image, 0, 0);
  // The filter belongs to the source pattern, so it can only be set after the pixbuf has become
  // the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Expects the origin at the screen's corner and the clip already set. The placeholder case needs
// artwork.phone and the filling case needs artwork.fillPercent, since both are dereferenced here.
void paintScreen(cairo_t* cr, const DeviceArtwork& artwork, const artwork::ScreenMotion& motion,
                 const PictureView& picture, const theme::AppPalette& palette, double width, double height) {
  switch (artwork.screen()) {
    case ArtworkScreen::placeholder:
      paintPlaceholderScreen(cr, width, height, *artwork.phone, artwork.at, artwork.width, artwork.quiet, palette);
      return;
    case ArtworkScreen::robot:
      paintRobotScreen(cr, width, height, artwork.width, motion.openness);
      return;
    case ArtworkScreen::spinner:
      paintSpinnerScreen(cr, width, height, motion.spinnerTurn, palette);
      return;
    case ArtworkScreen::wave:
      paintWaveScreen(cr, width, height, artwork.fillPercent,
                      motion.waveLevel.value_or(artwork::waveTarget(artwork.fillPercent, artwork.waveLevel)),
                      motion.wavePhase, artwork.width, palette);
      return;
    case ArtworkScreen::darkGlass:
      fillAligned(cr, artwork::darkGlass(), 0, 0, width, height);
      return;
    case ArtworkScreen::filling:
      paintFillingScreen(cr, width, height, *artwork.fillPercent,
                         motion.fillFraction.value_or(artwork::fillingFraction(*artwork.fillPercent)), artwork.width);
      return;
    case ArtworkScreen::sweep:
      paintSweepScreen(cr, width, height, motion.sweep);
      return;
    case ArtworkScreen::wallpaper:
      paintWallpaper(cr, artwork, width, height);
      return;
    case ArtworkScreen::picture:
      // The image is null both before the first decode ends and when decoding failed, and the
      // fallback glass stands in for either. The veil below then covers picture and glass alike.
      if (picture.image) {
        paintPicture(cr, picture.image, width, height);
      } else {
        fillAligned(cr, artwork::fallbackGlass(), 0, 0, width, height);
      }
      if (auto veil = artwork::veilOf(artwork, palette.brightness)) {
        setSourceColor(cr, *veil);
        // Painting without a path fills the whole clip, which is the rounded screen.
        cairo_paint(cr);
      }
      return;
  }
}

}  // namespace

void fillAligned(cairo_t* cr, const artwork::AlignedGradient& gradient, double x, double y, double width,
                 double height) {
  // Maps -1 to the near edge, 0 to the centre and 1 to the far edge: in a box at x = 0 that is 80
  // wide, 0.5 gives 1.5 / 2 * 80 = 60.
  const auto px = [&](double a) { return x + (a + 1) / 2 * width; };
  const auto py = [&](double a) { return y + (a + 1) / 2 * height; };
  cairo_pattern_t* pattern =
      cairo_pattern_create_linear(px(gradient.fromX), py(gradient.fromY), px(gradient.toX), py(gradient.toY));
  for (const auto& stop : gradient.stops) addStop(pattern, stop.offset, stop.color);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void paintDeviceArtwork(cairo_t* cr, const DeviceArtwork& artwork, const artwork::ScreenMotion& motion,
                        const PictureView& picture, const theme::AppPalette& palette) {
  const double width = artwork.width, height = artwork.height;
  // An empty box has nothing to show, and stopping here keeps negative sizes out of the geometry
  // below.
  if (width <= 0 || height <= 0) return;
  const auto frame = artwork::frameGeometry(artwork.tier, width, height);
  const auto colors = artwork::frameColors(artwork, palette.brightness);
  cairo_save(cr);
  if (frame.shadow) ShadowPainter::shared().paint(cr, 0, 0, width, height, frame.radius, {*frame.shadow});

  roundedRectangle(cr, 0, 0, width, height, frame.radius);
  fillVertical(cr, colors.rim, 0, height);
  // Laid one unit inside the body, the bezel leaves the rim visible as a ring one unit wide. The
  // radius shrinks by the same unit to keep the corners parallel, but not below zero.
  roundedRectangle(cr, 1, 1, width - 2, height - 2, std::max(0.0, frame.radius - 1));
  fillVertical(cr, {colors.bezelTop, colors.bezelBottom}, 1, height - 2);

  roundedRectangle(cr, frame.screenX, frame.screenY, frame.screenWidth, frame.screenHeight, frame.screenRadius);
  // The clip is set before the origin moves, and the restore at the end undoes both, so the
  // caller's context comes back unchanged.
  cairo_clip(cr);
  cairo_translate(cr, frame.screenX, frame.screenY);
  paintScreen(cr, artwork, motion, picture, palette, frame.screenWidth, frame.screenHeight);
  cairo_restore(cr);
}

}  // namespace zelvo::ui
