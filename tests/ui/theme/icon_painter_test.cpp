#include "ui/theme/icon_painter.h"

#include "core/theme/app_colors.h"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>

#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/duo_icons.h"

namespace zelvo::ui {
namespace {

struct Pixel {
  int r, g, b, a;  // premultiplied, as Cairo stores them
  bool operator==(const Pixel&) const = default;
};

// A transparent image surface to paint icons on, read back pixel by pixel.
class Canvas {
 public:
  explicit Canvas(int size) : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size)) {
    context_ = Cairo::Context::create(surface_);
  }
  const Cairo::RefPtr<Cairo::Context>& context() const { return context_; }

  void fill(const theme::Color& c) {
    context_->set_source_rgba(c.red, c.green, c.blue, c.alpha);
    context_->paint();
  }

  Pixel at(int x, int y) {
    surface_->flush();
    const unsigned char* row = surface_->get_data() + y * surface_->get_stride();
    const auto value = *reinterpret_cast<const uint32_t*>(row + 4 * x);
    return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>(value & 0xFF), static_cast<int>(value >> 24)};
  }

  // Covered pixels along a row, as a sum of alpha in pixels.
  double coverage(int y) {
    double sum = 0;
    for (int x = 0; x < surface_->get_width(); ++x) sum += at(x, y).a / 255.0;
    return sum;
  }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
  Cairo::RefPtr<Cairo::Context> context_;
};

constexpr theme::Color kInk = theme::Color::fromArgb(0xFF000000);
constexpr theme::Color kRed = theme::Color::fromArgb(0xFFFF0000);
constexpr theme::Color kBlue = theme::Color::fromArgb(0xFF0000FF);

TEST(PaintIconSpec, ScalesCoordinatesAndStrokeWidthWithTheSize) {
  const IconSpec line{{iconPath(IconPaint::stroke, "M12 5v9")}};
  const struct {
    double size;
    double width;  // pixels across the stroke
    int top, bottom;
  } cases[] = {{24, 1.7, 5, 14}, {48, 3.4, 10, 28}, {96, 6.8, 20, 56}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Canvas canvas(static_cast<int>(c.size));
    paintIconSpec(canvas.context(), line, kInk, std::nullopt, c.size, line.strokeWidth);
    const int middle = (c.top + c.bottom) / 2;
    EXPECT_NEAR(canvas.coverage(middle), c.width, 0.05);
    const int x = static_cast<int>(c.size / 2) - 1;
    if (c.width > 2) {
      EXPECT_EQ(canvas.at(x, middle).a, 255);
    }
    // Round caps reach half the width past the ends, and no further.
    const int cap = static_cast<int>(std::ceil(c.width / 2));
    EXPECT_GT(canvas.at(x, c.top - 1).a, 0);
    EXPECT_EQ(canvas.at(x, c.top - cap - 1).a, 0);
    EXPECT_EQ(canvas.at(x, c.bottom + cap).a, 0);
  }
  // An explicit stroke width replaces the icon's own.
  Canvas wide(48);
  paintIconSpec(wide.context(), line, kInk, std::nullopt, 48, 3);
  EXPECT_NEAR(wide.coverage(20), 6, 0.05);
}

TEST(PaintIconSpec, DrawsQuadraticCurvesAsCairoCubics) {
  // The curve's apex lies halfway between the ends and the control point: (12, 10).
  const IconSpec arch{{iconPath(IconPaint::stroke, "M2 20Q12 0 22 20")}};
  Canvas canvas(24);
  paintIconSpec(canvas.context(), arch, kInk, std::nullopt, 24, 2);
  EXPECT_EQ(canvas.at(11, 10).a, 255);
  EXPECT_EQ(canvas.at(11, 7).a, 0);
  EXPECT_EQ(canvas.at(11, 13).a, 0);
}

Pixel groundPixel() {
  const std::uint32_t argb = theme::AppColors::surface1().argb();
  return {static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF), 255};
}

TEST(PaintIconSpec, KnockoutHidesWhatLiesUnder) {
  // The sliders' knob at (15, 8.5) is cut out of its line: its inside shows the knockout colour.
  const struct {
    std::optional<theme::Color> knockout;
    Pixel expected;
  } cases[] = {
      {kBlue, {0, 0, 255, 255}},
      {std::nullopt, groundPixel()},  // the current palette's ground
  };
  for (const auto& c : cases) {
    Canvas canvas(48);
    canvas.fill(kRed);
    paintIconSpec(canvas.context(), icons::sliders, kInk, c.knockout, 48, 1.7);
    EXPECT_EQ(canvas.at(30, 17), c.expected);  // knob centre
    EXPECT_EQ(canvas.at(30 - 8, 17), (Pixel{0, 0, 0, 255}));  // the line left of the knob
    EXPECT_EQ(canvas.at(24, 24), (Pixel{255, 0, 0, 255}));    // between the lines: untouched
  }
}

TEST(PaintIconSpec, TintAndShadeScaleTheTintAlpha) {
  const IconSpec tinted{{iconRect(IconPaint::tint, 0, 0, 12, 24)}, 24, 1.7};
  const IconSpec shaded{{iconRect(IconPaint::shade, 0, 0, 12, 24)}, 24, 1.7};
  const struct {
    const IconSpec* spec;
    theme::Color color;
    std::optional<theme::Color> tint;
    int alpha;
  } cases[] = {
      {&tinted, kInk.withAlphaScaled(0.5), std::nullopt, 23},  // 0.5 x 0.18 = 0.09
      {&tinted, kInk, std::nullopt, 46},                       // 0.18
      {&shaded, kInk, std::nullopt, 87},                       // 0.34
      {&shaded, kInk, kBlue.withAlphaScaled(0.5), 43},         // the tint colour, not the icon colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    Canvas canvas(24);
    paintIconSpec(canvas.context(), *c.spec, c.color, std::nullopt, 24, 1.7, c.tint);
    EXPECT_EQ(canvas.at(6, 12).a, c.alpha);
    EXPECT_EQ(canvas.at(18, 12).a, 0);
  }
  Canvas blue(24);
  paintIconSpec(blue.context(), shaded, kInk, kBlue, 24, 1.7, kBlue);
  EXPECT_GT(blue.at(6, 12).b, 0);
  EXPECT_EQ(blue.at(6, 12).r, 0);
}

TEST(PaintIconSpec, SkipsWhatCannotBeDrawnAndLeavesTheCanvasAsItWas) {
  const IconSpec faulty{{
      iconPath(IconPaint::stroke, "M1 2L3"),          // unreadable data
      iconRect(IconPaint::fill, 0, 0, -5, 5, 1),      // negative width
      iconCircle(IconPaint::fill, 12, 12, 0),         // no radius
      iconRect(IconPaint::fill, 2, 2, 4, 4, 10),      // a radius larger than the sides is clamped
  }};
  Canvas canvas(24);
  canvas.context()->set_line_width(5);
  paintIconSpec(canvas.context(), faulty, kInk, std::nullopt, 24, 1.7);
  EXPECT_EQ(canvas.at(4, 4).a, 255);
  EXPECT_EQ(canvas.at(12, 12).a, 0);
  EXPECT_EQ(canvas.context()->get_line_width(), 5);  // restored
  EXPECT_FALSE(canvas.context()->has_current_point());
}

TEST(IconPainterTest, RepaintsOnlyWhenSomethingVisibleChanged) {
  const IconPainter base{&icons::bell, kInk, kInk, kBlue, 1.7};
  const IconSpec copyOfBell = icons::bell;
  EXPECT_FALSE((IconPainter{&icons::bell, kInk, kInk, kBlue, 1.7}).shouldRepaint(base));
  EXPECT_TRUE((IconPainter{&copyOfBell, kInk, kInk, kBlue, 1.7}).shouldRepaint(base));
  EXPECT_TRUE((IconPainter{&icons::bell, kRed, kInk, kBlue, 1.7}).shouldRepaint(base));
  EXPECT_TRUE((IconPainter{&icons::bell, kInk, kRed, kBlue, 1.7}).shouldRepaint(base));
  EXPECT_TRUE((IconPainter{&icons::bell, kInk, kInk, kRed, 1.7}).shouldRepaint(base));
  EXPECT_TRUE((IconPainter{&icons::bell, kInk, kInk, kBlue, 2.0}).shouldRepaint(base));
}

}  // namespace
}  // namespace zelvo::ui
