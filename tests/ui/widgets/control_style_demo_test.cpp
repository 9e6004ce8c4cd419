// The control-style demo and the theme thumbnails painted on plain image surfaces, probed pixel by pixel.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/theme/app_palette.h"
#include "support/ui/gtk_test.h"
#include "support/ui/surface_pixel.h"
#include "ui/screens/settings/appearance_screen.h"
#include "ui/widgets/control_style_demo.h"

namespace zelvo::ui {
namespace {

using models::ControlSide;
using models::ControlStyle;
using test::SurfacePixel;
using test::surfacePixel;
using theme::AppPalette;

constexpr int kW = 72;
constexpr int kH = 144;

Cairo::RefPtr<Cairo::ImageSurface> paintDemo(double t, ControlStyle style, ControlSide side) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kW, kH);
  auto cr = Cairo::Context::create(surface);
  paintControlStyleDemo(cr->cobj(), kW, kH, t, style, side);
  surface->flush();
  return surface;
}

bool samePixel(SurfacePixel a, SurfacePixel b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Whether (x, y) differs between two paintings.
bool changed(const Cairo::RefPtr<Cairo::ImageSurface>& a, const Cairo::RefPtr<Cairo::ImageSurface>& b, int x, int y) {
  return !samePixel(surfacePixel(a, x, y), surfacePixel(b, x, y));
}

// The pixels (above the bottom bezel) where the button of `style` changes the screen, against a screen without one.
struct Changes {
  int left = 0;   // in the left third
  int right = 0;  // in the right third
};
Changes buttonPixels(double t, ControlStyle style, ControlSide side) {
  const auto with = paintDemo(t, style, side);
  // The hidden style draws no button: the same phone without one (its chevron lies below the probed rows).
  const auto without = paintDemo(t, ControlStyle::hidden, side);
  Changes changes;
  for (int y = 0; y < 130; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (!changed(with, without, x, y)) continue;
      if (x < kW / 3) ++changes.left;
      if (x >= 2 * kW / 3) ++changes.right;
    }
  }
  return changes;
}

bool bright(SurfacePixel p) { return p.r > 180 && p.g > 180 && p.b > 180; }
bool gold(SurfacePixel p) { return p.r > 140 && p.g > 110 && p.b < 110 && p.r > p.b + 60; }

TEST(ControlStyleDemoPaint, TheButtonStandsOnTheChosenSide) {
  for (ControlStyle style : {ControlStyle::floating, ControlStyle::edgeTab}) {
    SCOPED_TRACE(static_cast<int>(style));
    const Changes right = buttonPixels(0, style, ControlSide::right);
    EXPECT_GT(right.right, 20);
    EXPECT_EQ(right.left, 0);
    const Changes left = buttonPixels(0, style, ControlSide::left);
    EXPECT_GT(left.left, 20);
    EXPECT_EQ(left.right, 0);
  }
  // The floating button's centre dot: at 0.8 w on the right, 0.2 w on the left, 0.4 h high at the loop's start.
  EXPECT_TRUE(bright(surfacePixel(paintDemo(0, ControlStyle::floating, ControlSide::right), 57, 57)));
  EXPECT_FALSE(bright(surfacePixel(paintDemo(0, ControlStyle::floating, ControlSide::right), 14, 57)));
  EXPECT_TRUE(bright(surfacePixel(paintDemo(0, ControlStyle::floating, ControlSide::left), 14, 57)));
  // It has glided down by 0.22 h at the end of the drag.
  EXPECT_TRUE(bright(surfacePixel(paintDemo(0.3, ControlStyle::floating, ControlSide::right), 57, 89)));
}

TEST(ControlStyleDemoPaint, TheEdgeTabIsSquareAtTheEdgeAndRoundTowardTheMiddle) {
  const auto right = paintDemo(0, ControlStyle::edgeTab, ControlSide::right);
  const auto rightBare = paintDemo(0, ControlStyle::hidden, ControlSide::right);
  // The tab's top runs at 0.38 h − 0.11 w (about y 46.8), between x 60.5 and the screen edge at 67.
  EXPECT_TRUE(changed(right, rightBare, 66, 47)) << "square corner against the edge";
  EXPECT_FALSE(changed(right, rightBare, 61, 47)) << "rounded corner toward the middle";
  const auto left = paintDemo(0, ControlStyle::edgeTab, ControlSide::left);
  const auto leftBare = paintDemo(0, ControlStyle::hidden, ControlSide::left);
  EXPECT_TRUE(changed(left, leftBare, 5, 47));
  EXPECT_FALSE(changed(left, leftBare, 10, 47));
}

TEST(ControlStyleDemoPaint, ThePanelOpensOverEveryStyleAndHidesTheButton) {
  for (ControlStyle style : {ControlStyle::floating, ControlStyle::edgeTab, ControlStyle::hidden}) {
    SCOPED_TRACE(static_cast<int>(style));
    // The panel's gold bar at 0.8 h + 0.62 of the panel's height, clipped by the screen's bottom.
    EXPECT_TRUE(gold(surfacePixel(paintDemo(0.5, style, ControlSide::right), 36, 136)));
    EXPECT_FALSE(gold(surfacePixel(paintDemo(0.0, style, ControlSide::right), 36, 136)));
    const Changes open = buttonPixels(0.5, style, ControlSide::right);
    EXPECT_EQ(open.right + open.left, 0) << "no button while the panel is open";
  }
}

TEST(ControlStyleDemoPaint, HiddenDimsTheScreenAsBackLeavesAndLightsItsChevron) {
  const auto dimmed = paintDemo(0.89, ControlStyle::hidden, ControlSide::right);
  const auto clear = paintDemo(0.97, ControlStyle::hidden, ControlSide::right);
  for (auto [x, y] : {std::pair{20, 30}, std::pair{50, 100}}) {
    const SurfacePixel d = surfacePixel(dimmed, x, y);
    const SurfacePixel c = surfacePixel(clear, x, y);
    EXPECT_NEAR(d.r, c.r * 0.25, 2) << x << "," << y;
    EXPECT_NEAR(d.g, c.g * 0.25, 2) << x << "," << y;
  }
  // The chevron's point (0.5 w − 0.2 e, 0.975 h) is gold while Back is pressed, grey at rest; its glow reaches
  // beside it only while pressed.
  const auto pressed = paintDemo(0.34, ControlStyle::hidden, ControlSide::right);
  EXPECT_TRUE(gold(surfacePixel(pressed, 35, 140)));
  const SurfacePixel rest = surfacePixel(clear, 35, 140);
  EXPECT_FALSE(gold(rest));
  EXPECT_NEAR(rest.r, rest.b, 3) << "white, faint";
  EXPECT_GT(surfacePixel(pressed, 32, 140).r, surfacePixel(clear, 32, 140).r + 25);
  EXPECT_TRUE(samePixel(surfacePixel(clear, 32, 140), surfacePixel(paintDemo(0.0, ControlStyle::hidden,
                                                                               ControlSide::right), 32, 140)));
  // Only the hidden style has a chevron.
  EXPECT_FALSE(changed(paintDemo(0.34, ControlStyle::floating, ControlSide::right),
                       paintDemo(0.97, ControlStyle::floating, ControlSide::right), 35, 140));
}

// A contact sheet of the loop for the eye: a row per style and side, a column per moment, twice the size.
TEST(ControlStyleDemoPaint, SheetOfFrames) {
  const std::vector<double> moments{0, 0.2, 0.35, 0.5, 0.8, 0.89, 0.97};
  const std::vector<std::pair<ControlStyle, ControlSide>> rows{
      {ControlStyle::floating, ControlSide::right}, {ControlStyle::floating, ControlSide::left},
      {ControlStyle::edgeTab, ControlSide::right},  {ControlStyle::edgeTab, ControlSide::left},
      {ControlStyle::hidden, ControlSide::right}};
  constexpr int kGap = 8;
  auto sheet = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(moments.size()) * (2 * kW + kGap),
                                           static_cast<int>(rows.size()) * (2 * kH + kGap));
  auto cr = Cairo::Context::create(sheet);
  cr->set_source_rgb(0.5, 0.5, 0.5);
  cr->paint();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t column = 0; column < moments.size(); ++column) {
      cr->save();
      cr->translate(static_cast<double>(column) * (2 * kW + kGap), static_cast<double>(row) * (2 * kH + kGap));
      cr->scale(2, 2);
      paintControlStyleDemo(cr->cobj(), kW, kH, moments[column], rows[row].first, rows[row].second);
      cr->restore();
    }
  }
  sheet->write_to_png((test::screenshotFolder() / "control_style_demo_frames.png").string());
}

// ---- Theme thumbnails

Cairo::RefPtr<Cairo::ImageSurface> paintThumbnail(models::ThemeChoice choice, const AppPalette& running) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 46, 58);
  auto cr = Cairo::Context::create(surface);
  paintThemeThumbnail(cr->cobj(), 46, 58, choice, running);
  surface->flush();
  return surface;
}

bool isColor(SurfacePixel p, theme::Color c) {
  const std::uint32_t argb = c.withAlpha(1).argb();
  return std::abs(p.r - static_cast<int>((argb >> 16) & 0xFF)) <= 1 &&
         std::abs(p.g - static_cast<int>((argb >> 8) & 0xFF)) <= 1 && std::abs(p.b - static_cast<int>(argb & 0xFF)) <= 1;
}

TEST(ThemeThumbnailPaint, SystemIsSplitOnTheDiagonalWhateverTheRunningTheme) {
  for (const AppPalette* running : {&AppPalette::dark(), &AppPalette::light()}) {
    const auto system = paintThumbnail(models::ThemeChoice::system, *running);
    EXPECT_TRUE(isColor(surfacePixel(system, 4, 4), AppPalette::dark().bg)) << "top-left: dark";
    EXPECT_TRUE(isColor(surfacePixel(system, 41, 54), AppPalette::light().navSurface)) << "bottom-right: light";
    EXPECT_TRUE(isColor(surfacePixel(system, 3, 40), AppPalette::dark().bg)) << "left of the diagonal";
    EXPECT_TRUE(isColor(surfacePixel(system, 43, 20), AppPalette::light().bg)) << "right of the diagonal";
  }
  const auto dark = paintThumbnail(models::ThemeChoice::dark, AppPalette::light());
  EXPECT_TRUE(isColor(surfacePixel(dark, 43, 20), AppPalette::dark().bg));
  EXPECT_TRUE(isColor(surfacePixel(dark, 41, 54), AppPalette::dark().navSurface));
  const auto light = paintThumbnail(models::ThemeChoice::light, AppPalette::dark());
  EXPECT_TRUE(isColor(surfacePixel(light, 4, 4), AppPalette::light().bg));
  // The first tab dot is in the accent.
  EXPECT_TRUE(isColor(surfacePixel(light, 11, 51), AppPalette::light().accent));
}

TEST(ThemeThumbnailPaint, TheOutlineFollowsTheRunningTheme) {
  const auto onDark = paintThumbnail(models::ThemeChoice::light, AppPalette::dark());
  const auto onLight = paintThumbnail(models::ThemeChoice::light, AppPalette::light());
  EXPECT_FALSE(samePixel(surfacePixel(onDark, 0, 29), surfacePixel(onLight, 0, 29)));
  EXPECT_TRUE(samePixel(surfacePixel(onDark, 23, 29), surfacePixel(onLight, 23, 29))) << "inside: the same";
  // Outside the rounded corner nothing is painted.
  EXPECT_EQ(surfacePixel(onDark, 0, 0).a, 0);
}

}  // namespace
}  // namespace zelvo::ui
