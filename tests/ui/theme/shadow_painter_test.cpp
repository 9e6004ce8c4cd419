#include "ui/theme/shadow_painter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/theme/app_colors.h"
#include "support/ui/gtk_test.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {
namespace {

using theme::AppPalette;
using theme::BoxShadow;
using theme::Color;

// Alpha of one pixel of an ARGB32 image.
double alphaAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const std::uint32_t*>(row)[x] >> 24 & 0xFF;
}

// The exact coverage of a Gaussian-blurred straight edge at distance d outside it.
double edgeCoverage(double distance, double sigma) { return 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0))); }

TEST(ShadowPainter, BlursLikeAGaussianOfTheToolkitsSigma) {
  ShadowPainter painter;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
  cairo_t* cr = cairo_create(surface);
  const BoxShadow shadow{.color = Color{0, 0, 0, 1}, .offsetX = 0, .offsetY = 10, .blurRadius = 28};
  painter.paint(cr, 100, 80, 200, 120, 12, {shadow});
  const double sigma = blurSigma(28);
  ASSERT_NEAR(sigma, 16.6658, 1e-3);

  // Below the box's bottom edge (moved down by the offset), half-way along it.
  const double edge = 80 + 120 + 10;
  for (double d : {-10.0, 0.0, 8.0, 16.0, 30.0}) {
    SCOPED_TRACE(d);
    EXPECT_NEAR(alphaAt(surface, 200, static_cast<int>(edge + d)) / 255.0, edgeCoverage(d + 0.5, sigma), 0.03);
  }
  // Offset: nothing moved sideways, so the left and right edges match.
  EXPECT_EQ(alphaAt(surface, 100 - 12, 140), alphaAt(surface, 300 + 11, 140));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST(ShadowPainter, ColourAndStrengthComeFromTheShadowAndTheMaskIsReused) {
  ShadowPainter painter;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200);
  cairo_t* cr = cairo_create(surface);

  theme::AppColors::setPalette(AppPalette::dark());
  painter.paint(cr, 50, 40, 200, 100, 16, theme::Shadows::card());
  const double dark = alphaAt(surface, 150, 100);
  EXPECT_NEAR(dark / 255.0, 0.35, 0.01);  // well inside: the full shadow alpha

  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  theme::AppColors::setPalette(AppPalette::light());
  painter.paint(cr, 50, 40, 200, 100, 16, theme::Shadows::card());
  EXPECT_NEAR(alphaAt(surface, 150, 100) / 255.0, 0.105, 0.01);
  EXPECT_EQ(painter.cachedMasks(), 1u);  // same geometry, one blur
  theme::AppColors::setPalette(AppPalette::dark());

  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// A card with its shadow on the page, both palettes side by side, to look at.
TEST(ShadowPainter, CardsOnBothPalettes) {
  Gtk::Window window;
  window.set_default_size(520, 260);
  Gtk::DrawingArea area;
  area.signal_draw().connect([&area](const Cairo::RefPtr<Cairo::Context>& context) {
    cairo_t* cr = context->cobj();
    const double half = area.get_allocated_width() / 2.0;
    for (const AppPalette* palette : {&AppPalette::dark(), &AppPalette::light()}) {
      theme::AppColors::setPalette(*palette);
      const double left = palette == &AppPalette::dark() ? 0 : half;
      setSourceColor(cr, theme::AppColors::bg());
      cairo_rectangle(cr, left, 0, half, area.get_allocated_height());
      cairo_fill(cr);
      ShadowPainter::shared().paint(cr, left + 50, 60, half - 100, 120, 16, theme::Shadows::card());
      roundedRectangle(cr, left + 50, 60, half - 100, 120, 16);
      setSourceColor(cr, theme::AppColors::surface1());
      cairo_fill(cr);
    }
    theme::AppColors::setPalette(AppPalette::dark());
    return true;
  });
  window.add(area);
  test::showAndWaitForDraw(window);
  auto shot = test::saveScreenshot(window, "shadow_cards");
  // Under the card's bottom edge the page is darker than far away from it.
  const auto far = test::pixelAt(shot, 390, 250);
  const auto near = test::pixelAt(shot, 390, 190);
  EXPECT_LT(near.r + near.g + near.b, far.r + far.g + far.b);
}

}  // namespace
}  // namespace zelvo::ui
