/*
 * Draws the screens shown inside a phone picture directly with cairo, and a separate signal glyph.
 * The screen painters first cover the whole clip with a ground colour, so the caller has to clip
 * and translate to the glass beforehand; the glyph paints no ground. Sizes, colours and wave
 * outlines come from the artwork helpers, and this code turns them into paths. Nothing is kept
 * between calls: animated values such as turn, phase, level and openness are passed in with the
 * call.
 */
#include "ui/widgets/device_artwork/screen_painters.h"

#include <cairomm/context.h>

#include <cmath>

#include "core/models/phone_condition.h"
#include "core/theme/app_text.h"
#include "ui/widgets/device_artwork/artwork_painter.h"
#include "ui/widgets/device_artwork/artwork_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/icon_painter.h"

namespace zelvo::ui {

using namespace artwork;

namespace {

constexpr double kTurn = 2 * M_PI;

// Fills the current path and uses it up, so the caller builds the path first. The gradient starts
// at the bottom and ends at top; beyond both ends cairo keeps the end colour.
void fillUpward(cairo_t* cr, const WaveShade& shade, double top, double bottom) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, bottom, 0, top);
  cairo_pattern_add_color_stop_rgba(pattern, 0, shade.bottom.red, shade.bottom.green, shade.bottom.blue,
                                    shade.bottom.alpha);
  cairo_pattern_add_color_stop_rgba(pattern, 1, shade.top.red, shade.top.green, shade.top.blue, shade.top.alpha);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

theme::TextStyle percentStyle(double artworkWidth, theme::Color color) {
  return theme::AppText::bodyFace(600, percentTextSize(artworkWidth), 1, {.color = color, .tabular = true});
}

void showCentred(cairo_t* cr, PangoLayout* layout, double width, double height) {
  const auto size = sizeOf(layout);
  showLine(cr, layout, (width - size.width) / 2, (height - size.height) / 2);
}

}  // namespace

void paintPlaceholderScreen(cairo_t* cr, double width, double height, const models::CloudPhone& phone, Instant at,
                            double artworkWidth, bool quiet, const theme::AppPalette& palette) {
  const auto glass = ArtworkGlass::of(palette.brightness);
  setSourceColor(cr, glass.base);
  cairo_paint(cr);
  const auto layout = placeholderLayout(models::conditionOf(phone, at), artworkWidth, quiet);
  if (layout.blank) return;

  const auto initialStyle =
      theme::AppText::title().withSize(layout.initialSize).withLineHeight(layout.initialSize).withColor(glass.ink);
  auto initial = drawnLine(cr, placeholderInitial(phone.name), initialStyle);
  PangoLayoutPtr caption;
  double captionHeight = 0;
  if (layout.caption) {
    const auto style = theme::AppText::caption().withSize(layout.captionSize).withColor(glass.ink);
    caption = drawnLine(cr, *layout.caption, style);
    captionHeight = sizeOf(caption.get()).height;
  }
  // Everything is measured before drawing so that the stack can be centred as a whole, and a gap
  // counts only with its part. A disc of 40, a gap of 6 and a mark of 12 make 58, so in a height
  // of 158 the disc starts at 50.
  const double column = layout.disc + (layout.mark ? layout.markGap + layout.markSize : 0) +
                        (caption ? layout.captionGap + captionHeight : 0);
  double y = (height - column) / 2;

  const double d = layout.disc;
  setSourceColor(cr, glass.ink.withAlpha(0.45));
  cairo_set_line_width(cr, 1);
  cairo_arc(cr, width / 2, y + d / 2, (d - 1) / 2, 0, kTurn);
  cairo_stroke(cr);
  const auto initialSize = sizeOf(initial.get());
  showLine(cr, initial.get(), (width - initialSize.width) / 2, y + (d - initialSize.height) / 2);
  y += d;

  if (layout.mark) {
    y += layout.markGap;
    // With false the wrapper takes a reference of its own, so dropping it leaves the caller's
    // context alive.
    auto canvas = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false));
    canvas->save();
    canvas->translate((width - layout.markSize) / 2, y);
    paintIconSpec(canvas, *layout.mark, glass.ink, std::nullopt, layout.markSize, layout.mark->strokeWidth);
    canvas->restore();
    y += layout.markSize;
  }
  if (caption) {
    y += layout.captionGap;
    showLineCentred(cr, caption.get(), 0, width, y);
  }
}

void paintRobotScreen(cairo_t* cr, double width, double height, double artworkWidth, double openness) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  const double side = robotSide(artworkWidth);
  const double unit = side / 24;
  cairo_save(cr);
  // Coordinates below are on a 24 x 24 grid. The figure is raised by 2.2 units: with a side of 48
  // a unit is 2, so it moves up 4.4.
  cairo_translate(cr, (width - side) / 2, (height - side) / 2 - 2.2 * unit);
  cairo_scale(cr, unit, unit);
  // A layer of its own, so that the eyes can be cut out of the head down to the black behind.
  cairo_push_group(cr);
  setSourceColor(cr, kRobotColor);
  // With y growing downwards, the angles from half a turn to a full one pass over the top; closing
  // the path gives the head its flat base.
  cairo_arc(cr, 12, 19.5, 9.5, M_PI, kTurn);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 7.4, 11.6);
  cairo_line_to(cr, 4.8, 7.0);
  cairo_move_to(cr, 16.6, 11.6);
  cairo_line_to(cr, 19.2, 7.0);
  cairo_stroke(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  // The eye is 2.4 wide, so openness 1 gives a circle, and the floor of 0.1 leaves a slit 0.24
  // high instead of nothing.
  const double eyeHeight = 2.4 * std::clamp(openness, 0.1, 1.0);
  for (const double x : {8.2, 15.8}) {
    cairo_save(cr);
    cairo_translate(cr, x, 15.6);
    cairo_scale(cr, 1.2, eyeHeight / 2);
    cairo_arc(cr, 0, 0, 1, 0, kTurn);
    // Restoring undoes the scale but not the path already built under it, so the fill still gets
    // an ellipse.
    cairo_restore(cr);
    cairo_fill(cr);
  }
  cairo_pop_group_to_source(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_paint(cr);
  cairo_restore(cr);
}

void paintSpinnerScreen(cairo_t* cr, double width, double height, std::optional<double> turn,
                        const theme::AppPalette& palette) {
  const auto glass = ArtworkGlass::of(palette.brightness);
  setSourceColor(cr, glass.base);
  cairo_paint(cr);
  const double radius = (kSpinnerBox - kSpinnerStroke) / 2;
  const double cx = width / 2, cy = height / 2;
  cairo_set_line_width(cr, kSpinnerStroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setSourceColor(cr, glass.ink.withAlphaScaled(0.18));
  cairo_arc(cr, cx, cy, radius, 0, kTurn);
  cairo_stroke(cr);
  // Turn 0, or none, starts at twelve o'clock; 0.25 starts at three, as angles grow clockwise
  // here.
  const double start = -M_PI / 2 + turn.value_or(0) * kTurn;
  setSourceColor(cr, glass.ink);
  cairo_arc(cr, cx, cy, radius, start, start + kSpinnerStillSweep * kTurn);
  cairo_stroke(cr);
}

void paintWaveScreen(cairo_t* cr, double width, double height, std::optional<int> percent, double level,
                     double phase, double artworkWidth, const theme::AppPalette& palette) {
  const auto look = waveLookOf(palette.brightness);
  setSourceColor(cr, look.glass);
  cairo_paint(cr);
  // Level 0.25 in a height of 200 puts the top at 150. It sets where the gradient ends; the
  // outline itself comes from waveOutline.
  const double top = (1 - level) * height;
  for (const auto& layer : {kBackWave, kFrontWave}) {
    const auto points = waveOutline(width, height, level, phase, layer);
    cairo_move_to(cr, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
    fillUpward(cr, waveShade(look, layer), top, height);
  }
  if (!waveShowsPercent(percent, artworkWidth)) return;
  const auto ink = palette.brightness == theme::Brightness::light ? palette.textPrimary : kPercentOnDark;
  auto text = drawnLine(cr, percentText(*percent), percentStyle(artworkWidth, ink));
  showCentred(cr, text.get(), width, height);
}

void paintFillingScreen(cairo_t* cr, double width, double height, int percent, double fraction, double artworkWidth) {
  setSourceColor(cr, kFillingGround);
  cairo_paint(cr);
  const double top = height * (1 - std::clamp(fraction, 0.0, 1.0));
  // At fraction 0 there is no area to fill and the gradient would have no length. The percent text
  // is drawn regardless, from its own argument.
  if (top < height) {
    cairo_rectangle(cr, 0, top, width, height - top);
    fillUpward(cr, fillingShade(), top, height);
  }
  auto text = drawnLine(cr, percentText(percent), percentStyle(artworkWidth, kPercentOnDark));
  showCentred(cr, text.get(), width, height);
}

void paintSweepScreen(cairo_t* cr, double width, double height, std::optional<double> sweep) {
  setSourceColor(cr, kFillingGround);
  cairo_paint(cr);
  if (sweep) fillAligned(cr, sweepBand(*sweep), 0, 0, width, height);
}

void paintSignalGlyph(cairo_t* cr, double size, const theme::AppPalette& palette) {
  cairo_save(cr);
  cairo_scale(cr, size / kSignalGrid, size / kSignalGrid);
  setSourceColor(cr, palette.accent);
  cairo_set_line_width(cr, kSignalStroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const auto& arc : {kSignalOuterArc, kSignalInnerArc}) {
    const auto centre = arcCentre(arc);
    cairo_new_sub_path(cr);
    // cairo_arc runs towards growing angles, so swapping from and to would draw the rest of the
    // circle instead. Ends at -135 and -45 degrees give a quarter circle over the top.
    cairo_arc(cr, centre.x, centre.y, arc.radius, std::atan2(arc.from.y - centre.y, arc.from.x - centre.x),
              std::atan2(arc.to.y - centre.y, arc.to.x - centre.x));
    cairo_stroke(cr);
  }
  cairo_arc(cr, kSignalDot.x, kSignalDot.y, kSignalDotRadius, 0, kTurn);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace zelvo::ui
