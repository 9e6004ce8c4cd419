/*
 * Draws the article scenes onto transparent image surfaces and reads single pixels back, so
 * geometry and colours are checked as numbers. A board 160 by 90 units large does the drawing. A
 * painter fits that board to a box of another size over a backdrop, and a view keeps a painter in
 * step with the current palette. The tests go up in that order, and the view's test alone needs a
 * real window and the main loop. That test also changes the process-wide palette, which its
 * fixture puts back.
 */
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/learn/article_scene.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/surface_pixel.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/article_scene/article_scene_view.h"
#include "ui/widgets/article_scene/scene_board.h"
#include "ui/widgets/article_scene/scene_painter.h"

namespace zelvo::ui {
namespace {

using theme::AppPalette;
using theme::Color;
using Pixel = test::SurfacePixel;

constexpr Color kTint = Color::fromArgb(0xFF2F80ED);
// A second colour, unlike the tint. The repaint cases use it as the changed value, and the contact
// sheet as one of its tints.
constexpr Color kGold = Color::fromArgb(0xFFD2B667);

// A new ARGB32 surface starts fully transparent, so an alpha of 0 later means that nothing was
// drawn at that pixel.
Cairo::RefPtr<Cairo::ImageSurface> blankSurface(int width, int height) {
  return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
}

// A board on a transparent surface, `scale` pixels to a board unit, in the given palette's colours.
struct BoardCanvas {
  // The sizes are rounded up so that a part of a pixel still has room: at scale 0.45 the board is
  // 72 by 40.5 pixels and the surface 72 by 41. The comma expression scales the context before the
  // board receives it, so the board draws in its own units from the start.
  BoardCanvas(double scale, const AppPalette& palette, Color tint = kTint)
      : surface(blankSurface(static_cast<int>(std::ceil(160 * scale)), static_cast<int>(std::ceil(90 * scale)))),
        canvas(Cairo::Context::create(surface)),
        colors(SceneColors::of(palette)),
        board((canvas->scale(scale, scale), canvas), scale, tint, colors.backdrop(tint), colors.paper, colors.ink,
              colors.dark),
        scale_(scale) {}

  // The pixel under the board point (x, y).
  Pixel at(double x, double y) {
    surface->flush();
    // Rounding down gives the pixel that contains the point: at scale 2 the board point (30, 22.6)
    // is read from pixel (60, 45).
    return test::surfacePixel(surface, static_cast<int>(std::floor(x * scale_)), static_cast<int>(std::floor(y * scale_)));
  }

  // The order of these members matters. They are initialised as declared, and the board's
  // initialiser uses the canvas and the colours, so both must stand before it.
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  Cairo::RefPtr<Cairo::Context> canvas;
  SceneColors colors;
  SceneBoard board;

 private:
  double scale_;
};

// Turns a fraction into a byte by rounding: 0.14 gives 35.7 and so 36.
int channel(double fraction) { return static_cast<int>(std::lround(fraction * 255)); }

// `color` as Cairo keeps it on a transparent surface: premultiplied.
bool looksLike(Pixel p, Color color, int tolerance = 3) {
  // Premultiplied means that each colour channel is already scaled by the alpha. The tint 2F80ED
  // at alpha 0.14 is therefore expected as alpha 36, red 7, green 18 and blue 33, and not as the
  // tint's own bytes.
  const auto near = [tolerance](int got, double want) { return std::abs(got - channel(want)) <= tolerance; };
  return near(p.a, color.alpha) && near(p.r, color.red * color.alpha) && near(p.g, color.green * color.alpha) &&
         near(p.b, color.blue * color.alpha);
}

// Alpha first, in the order of the colour literals, so a failure message can be compared with them
// directly. The channels are still premultiplied.
std::string describe(Pixel p) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", p.a, p.r, p.g, p.b);
  return text;
}

TEST(SceneBoard, StrokesNeverGetThinnerThanNineTenthsOfAPixel) {
  BoardCanvas full(1, AppPalette::dark());
  // At one pixel to a unit the floor is 0.9 units, below the widths asked for here, so they come
  // back unchanged.
  EXPECT_DOUBLE_EQ(full.board.line().width, 1.6);
  EXPECT_DOUBLE_EQ(full.board.stroke(kTint, 1.1).width, 1.1);
  EXPECT_DOUBLE_EQ(full.board.stroke(kTint, 2.4).width, 2.4);
  EXPECT_EQ(full.board.line().color, full.colors.ink.withAlpha(0.88));

  // 72 pixels wide: 0.45 pixels to a unit, so the floor is 2 units.
  BoardCanvas small(0.45, AppPalette::dark());
  EXPECT_NEAR(small.board.line().width, 2, 1e-12);
  for (double thin : {1.1, 1.4, 1.6, 1.8}) EXPECT_NEAR(small.board.stroke(kTint, thin).width, 2, 1e-12) << thin;
  // Already above the floor of 2 units, so it is not touched: the floor raises thin strokes and
  // does not scale all of them.
  EXPECT_DOUBLE_EQ(small.board.stroke(kTint, 2.2).width, 2.2);
  EXPECT_DOUBLE_EQ(small.board.stroke(kTint, 5).width, 5);
}

TEST(SceneBoard, DarkAndLightDifferInWashOnColourAndTheHaloAndShadowStrengths) {
  BoardCanvas dark(2, AppPalette::dark());
  BoardCanvas light(2, AppPalette::light());
  EXPECT_EQ(dark.board.wash(), kTint.withAlpha(0.30));
  EXPECT_EQ(light.board.wash(), kTint.withAlpha(0.22));
  EXPECT_EQ(dark.board.onColor().argb(), 0xFF10140Au);
  EXPECT_EQ(light.board.onColor().argb(), 0xFFFFFFFFu);

  // The blob's centre is sampled. It lies 50 units to the right of the point where the shadow is
  // read below, so the two do not mix.
  dark.board.blob({80, 45}, 20);
  light.board.blob({80, 45}, 20);
  EXPECT_TRUE(looksLike(dark.at(80, 45), kTint.withAlpha(0.14))) << describe(dark.at(80, 45));
  EXPECT_TRUE(looksLike(light.at(80, 45), kTint.withAlpha(0.16))) << describe(light.at(80, 45));

  dark.board.shadow({20, 10, 40, 20});
  light.board.shadow({20, 10, 40, 20});
  // The rectangle ends at y 20, so y 22.6 is below it, where only the shadow shows.
  EXPECT_TRUE(looksLike(dark.at(30, 22.6), dark.colors.ink.withAlpha(0.22))) << describe(dark.at(30, 22.6));
  EXPECT_TRUE(looksLike(light.at(30, 22.6), light.colors.ink.withAlpha(0.09))) << describe(light.at(30, 22.6));
}

TEST(SceneBoard, PhoneReturnsItsScreenWithOrWithoutAScreenCallback) {
  BoardCanvas canvas(2, AppPalette::dark());
  // Rectangles are given as left, top, right and bottom. This phone is 32 units wide, and the
  // insets 3.52 and 6.4 are 0.11 and 0.2 of that, so the screen is expected at 67.52, 21.4, 92.48
  // and 68.6.
  const BoardRect expected{64 + 3.52, 15 + 6.4, 96 - 3.52, 75 - 6.4};
  const BoardRect bare = canvas.board.phone({64, 15, 96, 75});
  EXPECT_NEAR(bare.left, expected.left, 1e-9);
  EXPECT_NEAR(bare.top, expected.top, 1e-9);
  EXPECT_NEAR(bare.right, expected.right, 1e-9);
  EXPECT_NEAR(bare.bottom, expected.bottom, 1e-9);
  // The screen shows the wash over paper; the body paper; the slit the outline.
  EXPECT_TRUE(looksLike(canvas.at(70, 40), theme::sourceOver(canvas.board.wash(), canvas.colors.paper)))
      << describe(canvas.at(70, 40));
  // x 66 lies between the body's edge at 64 and the screen's at 67.52, so this is the body and not
  // the screen.
  EXPECT_TRUE(looksLike(canvas.at(66, 45), canvas.colors.paper)) << describe(canvas.at(66, 45));

  BoardRect seen;
  // The callback must get the very rectangle that is returned, so that what is drawn in it and
  // what the caller places later agree. Exact equality is right here, as both are the same value.
  const BoardRect given = canvas.board.phone({10, 10, 40, 80}, [&seen](const BoardRect& screen) { seen = screen; });
  EXPECT_EQ(seen, given);
}

TEST(SceneBoard, AppGridFillsSixTilesAndShowsALitTileOrAnEmptySlot) {
  const BoardRect screen{40, 10, 100, 90};  // w 60: tiles 18 wide, gaps 8
  // Two columns and three rows. A step of 26 is one tile of 18 and one gap of 8, and 8 + 18 + 8 +
  // 18 + 8 fills the width of 60. Tile 3 is in the second column and second row, so its centre is
  // at (83, 56.2).
  const auto tileCentre = [](int i) {
    return BoardPoint{40.0 + 8 + (i % 2) * 26 + 9, 10 + 11.2 + (i / 2) * 26 + 9};
  };
  {
    BoardCanvas canvas(2, AppPalette::light());
    canvas.board.appGrid(screen);
    for (int i = 0; i < 6; ++i) {
      const BoardPoint c = tileCentre(i);
      EXPECT_TRUE(looksLike(canvas.at(c.x, c.y), canvas.colors.paper.withAlpha(0.9))) << i;
    }
    // x 44 is in the middle of the left gap, which runs from 40 to 48, at a height where the first
    // row has its tiles.
    EXPECT_EQ(canvas.at(40 + 4, 30).a, 0) << "the gap stays empty";
  }
  {
    BoardCanvas canvas(2, AppPalette::light());
    canvas.board.appGrid(screen, 3);
    const BoardPoint lit = tileCentre(3);
    EXPECT_TRUE(looksLike(canvas.at(lit.x, lit.y), kTint)) << describe(canvas.at(lit.x, lit.y));
    // A neighbour in the same row keeps the plain look, so the index lights one tile and not its
    // row.
    const BoardPoint other = tileCentre(2);
    EXPECT_TRUE(looksLike(canvas.at(other.x, other.y), canvas.colors.paper.withAlpha(0.9)));
  }
  {
    // Four pixels to a unit, because the gaps between the dashes are only a fraction of a unit
    // wide and would blur away at scale 2.
    BoardCanvas canvas(4, AppPalette::light());
    canvas.board.appGrid(screen, 3, true);
    const BoardPoint hole = tileCentre(3);
    EXPECT_EQ(canvas.at(hole.x, hole.y).a, 0) << "an empty slot";
    // Its outline is dashed in tint: the top edge has both ink and gaps.
    int drawn = 0;
    int gaps = 0;
    // Walks along the tile's top edge, 9 units above its centre, in steps of one pixel. That makes
    // 41 samples, each counted as drawn or as a gap by whether its alpha is above half. The range
    // stops 4 units short of the sides, away from the corners.
    for (double x = hole.x - 5; x <= hole.x + 5; x += 0.25) {
      (canvas.at(x, hole.y - 9).a > 128 ? drawn : gaps) += 1;
    }
    // Round caps leave short gaps: 1.6 off less the 1.2 of the caps.
    EXPECT_GT(drawn, 10);
    EXPECT_GE(gaps, 2);
  }
}

TEST(SceneBoard, DashedStartsADashOnEveryContourAndDrawsAShortPathWhole) {
  BoardCanvas canvas(4, AppPalette::light());
  // The path comes as a callback, so the board can trace it itself and measure each contour. The
  // two lines start at the same x, which shows whether the dash pattern begins anew on the second
  // one or carries on from the first.
  canvas.board.dashed(
      [](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->move_to(10, 10);
        cr->line_to(12, 10);  // shorter than one dash
        cr->move_to(10, 20);
        cr->line_to(40, 20);
      },
      canvas.board.stroke(kTint, 1.6));
  EXPECT_TRUE(looksLike(canvas.at(11.9, 10), kTint)) << describe(canvas.at(11.9, 10));
  EXPECT_TRUE(looksLike(canvas.at(10.2, 20), kTint));
  EXPECT_TRUE(looksLike(canvas.at(12.8, 20), kTint));
  // The row of samples on the long line follows the pattern: drawn at 10.2 and 12.8, empty at
  // 14.3, drawn again at 16.2.
  EXPECT_EQ(canvas.at(14.3, 20).a, 0) << "the first gap";
  EXPECT_TRUE(looksLike(canvas.at(16.2, 20), kTint)) << "the second dash";
  // The dashes stroke what was traced: nothing is left over to fill.
  EXPECT_EQ(canvas.at(25, 15).a, 0);
}

TEST(SceneBoard, EveryCompositionLeavesTheContextAsItFoundIt) {
  // The scenes are drawn one by one on a fresh canvas, so a scene that leaves a change behind
  // cannot hide or cause a failure in another.
  for (ArticleScene scene : allArticleScenes()) {
    BoardCanvas canvas(1.5, AppPalette::dark());
    canvas.canvas->set_line_width(7);
    Cairo::Matrix before;
    canvas.canvas->get_matrix(before);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The extents come in user units, so they depend on the clip and on the matrix. They are taken
    // before the drawing and compared exactly after it.
    canvas.canvas->get_clip_extents(x1, y1, x2, y2);
    canvas.board.draw(scene);
    Cairo::Matrix after;
    canvas.canvas->get_matrix(after);
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    canvas.canvas->get_clip_extents(a1, b1, a2, b2);
    SCOPED_TRACE(toString(scene));
    EXPECT_EQ(canvas.canvas->get_target()->get_status(), CAIRO_STATUS_SUCCESS);
    EXPECT_DOUBLE_EQ(after.xx, before.xx);
    EXPECT_DOUBLE_EQ(after.yx, before.yx);
    EXPECT_DOUBLE_EQ(after.x0, before.x0);
    EXPECT_DOUBLE_EQ(after.y0, before.y0);
    EXPECT_EQ(std::tie(a1, b1, a2, b2), std::tie(x1, y1, x2, y2));
  }
}

// ---- the painter

TEST(ScenePainter, RepaintsWhenAnyInputChangesAndOnlyThen) {
  const ScenePainter base{ArticleScene::wallet, kTint, SceneColors::of(AppPalette::dark())};
  // Copies the base painter and changes one input in the copy, so each row of the table differs
  // from the base in just what it names.
  const auto with = [&base](auto change) {
    ScenePainter next = base;
    change(next);
    return next;
  };
  const struct {
    const char* what;
    ScenePainter next;
    bool repaint;
  } cases[] = {
      {"same inputs", base, false},
      {"scene", with([](ScenePainter& p) { p.scene = ArticleScene::card; }), true},
      {"tint", with([](ScenePainter& p) { p.tint = kGold; }), true},
      {"dark", with([](ScenePainter& p) { p.colors.dark = false; }), true},
      {"surface", with([](ScenePainter& p) { p.colors.surface = kGold; }), true},
      {"paper", with([](ScenePainter& p) { p.colors.paper = kGold; }), true},
      {"ink", with([](ScenePainter& p) { p.colors.ink = kGold; }), true},
      {"theme", {ArticleScene::wallet, kTint, SceneColors::of(AppPalette::light())}, true},
  };
  // The new painter is asked and the old one is passed in. The unchanged row guards the other
  // direction: a painter that always asked for a repaint would fail there.
  for (const auto& c : cases) EXPECT_EQ(c.next.shouldRepaint(base), c.repaint) << c.what;
}

// The painter's picture on a transparent surface, its box `inset` in from the top left.
struct Painted {
  // Paints in the constructor, so an object is ready to be read. The surface has `inset` extra
  // pixels on each side and the origin is moved by as much, so whatever the painter draws beyond
  // its box lands on the surface and can be seen.
  Painted(const ScenePainter& painter, double width, double height, int inset)
      : surface(blankSurface(static_cast<int>(std::ceil(width)) + 2 * inset,
                             static_cast<int>(std::ceil(height)) + 2 * inset)) {
    auto canvas = Cairo::Context::create(surface);
    canvas->translate(inset, inset);
    painter.paint(canvas, width, height);
    status = canvas->get_target()->get_status();
    surface->flush();
  }
  Pixel at(int x, int y) const { return test::surfacePixel(surface, x, y); }

  Cairo::RefPtr<Cairo::ImageSurface> surface;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
};

TEST(ScenePainter, EverySceneFillsItsBoxAndDrawsNothingOutsideIt) {
  // The first three sizes have the board's own proportions, two of them with a height that is no
  // whole number. The last two are taller than the board: 320 wide needs only 180 of the 240, and
  // 48 only 27 of the 90.
  const struct {
    double width, height;
  } sizes[] = {{160, 90}, {72, 40.5}, {132, 74.25}, {320, 240}, {48, 90}};
  constexpr int kInset = 12;
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    for (ArticleScene scene : allArticleScenes()) {
      const ScenePainter painter{scene, kTint, SceneColors::of(palette)};
      for (const auto& size : sizes) {
        SCOPED_TRACE(toString(scene) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
        const Painted picture(painter, size.width, size.height, kInset);
        ASSERT_EQ(picture.status, CAIRO_STATUS_SUCCESS);
        const int w = picture.surface->get_width();
        const int h = picture.surface->get_height();
        int outside = 0;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            // The box is rounded up like the surface: a height of 40.5 half covers its 41st row,
            // and that row still counts as inside. Anything not fully transparent beyond it is a
            // spill.
            const bool inBox = x >= kInset && y >= kInset && x < kInset + static_cast<int>(std::ceil(size.width)) &&
                               y < kInset + static_cast<int>(std::ceil(size.height));
            if (!inBox && picture.at(x, y).a != 0) ++outside;
          }
        }
        EXPECT_EQ(outside, 0);
        // The backdrop covers the box's corners.
        const Color backdrop = painter.colors.backdrop(kTint);
        EXPECT_TRUE(looksLike(picture.at(kInset, kInset), backdrop, 2)) << describe(picture.at(kInset, kInset));
      }
    }
  }
}

TEST(ScenePainter, TheBoardScalesToTheWidthWithBandsInATallBoxAndOverrunInAWideOne) {
  // The pin's body sits at board (102, 30): its pixel moves with the placement.
  const ScenePainter painter{ArticleScene::region, kTint, SceneColors::of(AppPalette::light())};
  const Color backdrop = painter.colors.backdrop(kTint);
  // 320 wide makes 2 pixels to a unit, so the pin at (102, 30) is found at (204, 60).
  const Painted fit(painter, 320, 180, 0);
  EXPECT_TRUE(looksLike(fit.at(204, 60), kTint)) << describe(fit.at(204, 60));
  EXPECT_TRUE(looksLike(fit.at(160, 2), backdrop));

  // The scale still follows the width, so the board is 180 high and 60 rows are left over, 30
  // above and 30 below. The pin moves down by 30, to y 90.
  const Painted tall(painter, 320, 240, 0);
  EXPECT_TRUE(looksLike(tall.at(204, 90), kTint)) << describe(tall.at(204, 90));
  // The bands hold nothing but backdrop.
  for (int x = 0; x < 320; x += 4) {
    // Rows 29 and 211 lie just outside the board, which covers rows 30 to 209.
    EXPECT_TRUE(looksLike(tall.at(x, 29), backdrop)) << x;
    EXPECT_TRUE(looksLike(tall.at(x, 211), backdrop)) << x;
  }
  // Now the board is 60 rows higher than the box. It stays centred and loses 30 rows at the top
  // and at the bottom, so the pin moves up to y 30 and the scale does not shrink.
  const Painted wide(painter, 320, 120, 0);
  EXPECT_TRUE(looksLike(wide.at(204, 30), kTint)) << describe(wide.at(204, 30));
}

TEST(ScenePainter, PalettesChangeBackdropPaperAndInk) {
  // The picture has 2 pixels to a unit, hence the factor 2 on the board points. The colours go
  // back with the pixels, so the expected values come from the same painter.
  const auto probe = [](const AppPalette& palette) {
    const ScenePainter painter{ArticleScene::guide, kTint, SceneColors::of(palette)};
    const Painted picture(painter, 320, 180, 0);
    // The left page's paper and the right page's paper drawn toward the tint, beside the text lines.
    return std::tuple{picture.at(6, 6), picture.at(2 * 60, 2 * 62), picture.at(2 * 100, 2 * 62), painter.colors};
  };
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    const auto [corner, left, right, colors] = probe(palette);
    SCOPED_TRACE(palette.brightness == theme::Brightness::dark ? "dark" : "light");
    EXPECT_TRUE(looksLike(corner, colors.backdrop(kTint))) << describe(corner);
    EXPECT_TRUE(looksLike(left, colors.paper)) << describe(left);
    // The right page is paper moved 30 percent of the way to the tint: a channel that is 1 in the
    // paper and 0 in the tint would be expected at 0.7.
    EXPECT_TRUE(looksLike(right, theme::Color{colors.paper.red + (kTint.red - colors.paper.red) * 0.3,
                                              colors.paper.green + (kTint.green - colors.paper.green) * 0.3,
                                              colors.paper.blue + (kTint.blue - colors.paper.blue) * 0.3, 1}))
        << describe(right);
  }
  // The loop compares each palette with its own colours and would also pass if both had the same
  // ones. This line makes sure that the backdrop really changes.
  EXPECT_NE(std::get<0>(probe(AppPalette::dark())).r, std::get<0>(probe(AppPalette::light())).r);
}

// Every scene in both palettes on one sheet, in the tints the thumbnails use.
TEST(ScenePainter, ContactSheetOfEverySceneInBothPalettes) {
  constexpr int kCell = 240;
  constexpr int kCellHeight = 135;
  constexpr int kGap = 8;
  constexpr int kColumns = 6;
  constexpr int kRows = 5;
  // Each cell brings one gap and the last `kGap` closes the row: 6 * 248 + 8 = 1496 pixels wide,
  // and 5 * 143 + 8 = 723 for one palette's half. The grid has room for 30 scenes.
  const int sheetWidth = kColumns * (kCell + kGap) + kGap;
  const int halfHeight = kRows * (kCellHeight + kGap) + kGap;
  auto sheet = blankSurface(sheetWidth, 2 * halfHeight);
  auto canvas = Cairo::Context::create(sheet);
  int half = 0;
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    const Color ground = palette.bg;
    canvas->set_source_rgba(ground.red, ground.green, ground.blue, 1);
    canvas->rectangle(0, half * halfHeight, sheetWidth, halfHeight);
    canvas->fill();
    const Color tints[] = {kGold, palette.online, palette.warning, palette.error, palette.textMuted};
    for (ArticleScene scene : allArticleScenes()) {
      // The enum value gives the cell: number 8 goes to column 2 of row 1, at x 504 and 151 below
      // the top of its half. The tint cycles by five over six columns, so a column does not show
      // the same tint in every row.
      const int i = static_cast<int>(scene);
      // The translation and the clip hold for one cell. Without the restore the next cell's offset
      // would add to this one, inside a clip that no longer fits.
      canvas->save();
      canvas->translate(kGap + (i % kColumns) * (kCell + kGap), half * halfHeight + kGap + (i / kColumns) * (kCellHeight + kGap));
      canvas->rectangle(0, 0, kCell, kCellHeight);
      canvas->clip();
      ScenePainter{scene, tints[i % 5], SceneColors::of(palette)}.paint(canvas, kCell, kCellHeight);
      canvas->restore();
    }
    ++half;
  }
  sheet->flush();
  EXPECT_EQ(sheet->get_status(), CAIRO_STATUS_SUCCESS);
  // The sheet is written for people to look at. The test itself only checks that drawing it left
  // the surface without an error.
  sheet->write_to_png((test::screenshotFolder() / "article_scenes_contact_sheet.png").string());
}

// ---- the view

class ArticleSceneViewTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so the light palette does not stay on for later tests.
  void TearDown() override { applyPalette(AppPalette::dark()); }
};

TEST_F(ArticleSceneViewTest, FillsItsBoxAndFollowsATheme) {
  applyPalette(AppPalette::dark());
  Gtk::Window window;
  window.set_default_size(320, 180);
  // The view lives on the stack after the window, so it is destroyed first and takes itself out of
  // the window. It is not handed over with `Gtk::manage`, which would give it a second owner.
  ArticleSceneView view(ArticleScene::firstPhone, kTint);
  window.add(view);
  test::showAndWaitForDraw(window);
  EXPECT_TRUE(view.painter().colors.dark);
  auto dark = test::saveScreenshot(window, "article_scene_view_dark");
  const auto near = [](test::Rgb got, Color want) {
    return std::abs(got.r - channel(want.red)) <= 2 && std::abs(got.g - channel(want.green)) <= 2 &&
           std::abs(got.b - channel(want.blue)) <= 2;
  };
  EXPECT_TRUE(near(test::pixelAt(dark, 2, 2), view.painter().colors.backdrop(kTint)));

  int draws = 0;
  // Connected after the first drawing, so the count tells only of draws that follow. The trailing
  // `false` puts it ahead of the view's own handler, and returning false lets that one run.
  view.signal_draw().connect(
      [&draws](const Cairo::RefPtr<Cairo::Context>&) {
        ++draws;
        return false;
      },
      false);
  applyPalette(AppPalette::light());
  // Checked before the main loop runs again: the painter's colours change within `applyPalette`
  // itself, and only the redraw comes later.
  EXPECT_FALSE(view.painter().colors.dark);
  EXPECT_EQ(view.painter().colors, SceneColors::of(AppPalette::light()));
  ASSERT_TRUE(test::runLoopUntil([&draws] { return draws > 0; }));
  // The draw signal tells that drawing has begun, not that the result is on the screen. The sync
  // waits for the display to handle what was sent, and the loop is then emptied, so the screenshot
  // shows the light picture.
  Gdk::Display::get_default()->sync();
  test::drainLoop();
  auto light = test::saveScreenshot(window, "article_scene_view_light");
  EXPECT_TRUE(near(test::pixelAt(light, 2, 2), SceneColors::of(AppPalette::light()).backdrop(kTint)));
}

}  // namespace
}  // namespace zelvo::ui
