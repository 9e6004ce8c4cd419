#include "ui/theme/painted_looks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace zelvo::ui {
namespace {

// A look with antialiased edges, a translucent fill and a stroke reaching 2 units outside its 40 × 30 box.
void paintBadge(cairo_t* cr) {
  cairo_arc(cr, 20, 15, 13.3, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.8, 0.3, 0.1, 0.6);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.7);
  cairo_set_source_rgba(cr, 0.1, 0.2, 0.9, 0.9);
  cairo_stroke(cr);
  cairo_rectangle(cr, -1.5, 27.25, 43, 3.5);
  cairo_set_source_rgba(cr, 0.2, 0.7, 0.3, 0.5);
  cairo_fill(cr);
}

struct LooksCanvas {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 120);
  cairo_t* cr = cairo_create(surface);
  LooksCanvas() {
    // A ground the looks are laid over, not a clear one: the copy must blend as the painting does.
    cairo_set_source_rgb(cr, 0.93, 0.9, 0.85);
    cairo_paint(cr);
  }
  ~LooksCanvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // The largest difference of one colour channel between the two.
  int farthestFrom(const LooksCanvas& other) const {
    cairo_surface_flush(surface);
    cairo_surface_flush(other.surface);
    const int bytes = cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface);
    const unsigned char* mine = cairo_image_surface_get_data(surface);
    const unsigned char* theirs = cairo_image_surface_get_data(other.surface);
    int farthest = 0;
    for (int i = 0; i < bytes; ++i) farthest = std::max(farthest, std::abs(mine[i] - theirs[i]));
    return farthest;
  }
};

struct Placing {
  const char* name;
  std::function<void(cairo_t*)> place;  // where the look goes
  bool copied;                          // whether a copy lands on the very pixels there
};

TEST(PaintedLooks, CopiesOnlyWhereTheyLandOnThePaintedPixels) {
  const Placing placings[] = {
      {"whole pixels", [](cairo_t* cr) { cairo_translate(cr, 31, 17); }, true},
      {"whole pixels after a fractional step", [](cairo_t* cr) {
         cairo_translate(cr, 10.25, 3.5);
         cairo_translate(cr, 20.75, 40.5);
       }, true},
      {"twice the scale", [](cairo_t* cr) {
         cairo_scale(cr, 2, 2);
         cairo_translate(cr, 12, 9);
       }, true},
      // Between device pixels the look is painted at that phase and copied to the whole pixel below.
      {"half a pixel across", [](cairo_t* cr) { cairo_translate(cr, 30.5, 17); }, true},
      {"a third of a pixel down at twice the scale", [](cairo_t* cr) {
         cairo_scale(cr, 2, 2);
         cairo_translate(cr, 12, 9 + 1.0 / 6);
       }, true},
      {"a scale that is no whole number", [](cairo_t* cr) {
         cairo_scale(cr, 1.5, 1.5);
         cairo_translate(cr, 10, 10);
       }, false},
      {"inside a group", [](cairo_t* cr) {
         cairo_push_group(cr);
         cairo_translate(cr, 31, 17);
       }, false},
  };
  for (const Placing& placing : placings) {
    SCOPED_TRACE(placing.name);
    PaintedLooks looks;
    int painted = 0;
    LooksCanvas kept, direct;
    for (int i = 0; i < 2; ++i) {
      for (LooksCanvas* canvas : {&kept, &direct}) {
        cairo_save(canvas->cr);
        placing.place(canvas->cr);
        if (canvas == &kept) {
          looks.paint(canvas->cr, "badge", 40, 30, 3, [&](cairo_t* target) {
            ++painted;
            paintBadge(target);
          });
        } else {
          paintBadge(canvas->cr);
        }
        if (cairo_get_group_target(canvas->cr) != cairo_get_target(canvas->cr)) {
          cairo_pop_group_to_source(canvas->cr);
          cairo_paint(canvas->cr);
        }
        cairo_restore(canvas->cr);
      }
    }
    // Over a ground, a copy blends as the painting does but for rounding in the last bits.
    EXPECT_LE(kept.farthestFrom(direct), placing.copied ? 2 : 0);
    EXPECT_EQ(painted, placing.copied ? 1 : 2);
    EXPECT_EQ(looks.copies(), placing.copied ? 2u : 0u);
  }
}

TEST(PaintedLooks, KeysAndScalesAreLooksOfTheirOwnAndTheBudgetKeepsTheRecentlyUsed) {
  // Room for two 40 × 30 looks with their overhang, at the scale of one (and the column a phase adds).
  constexpr std::size_t kLook = 46 * 36 * 4;
  PaintedLooks looks(2 * kLook + 46 * 4 + 100);
  LooksCanvas canvas;
  int painted = 0;
  auto paintAs = [&](const std::string& key, double scale) {
    cairo_save(canvas.cr);
    cairo_scale(canvas.cr, scale, scale);
    looks.paint(canvas.cr, key, 40, 30, 3, [&](cairo_t* target) {
      ++painted;
      paintBadge(target);
    });
    cairo_restore(canvas.cr);
  };
  paintAs("a", 1);
  paintAs("a", 1);
  EXPECT_EQ(painted, 1);
  paintAs("b", 1);
  paintAs("c", 1);
  EXPECT_EQ(painted, 3);
  EXPECT_EQ(looks.held(), 2u);
  EXPECT_EQ(looks.bytesHeld(), 2 * kLook);
  paintAs("c", 1);
  paintAs("b", 1);
  EXPECT_EQ(painted, 3) << "the two most recently used stay";
  paintAs("a", 1);
  EXPECT_EQ(painted, 4) << "the least recently used went";
  // The same look between device pixels is one of its own, kept like any other.
  cairo_save(canvas.cr);
  cairo_translate(canvas.cr, 0.25, 0);
  for (int i = 0; i < 2; ++i) {
    looks.paint(canvas.cr, "a", 40, 30, 3, [&](cairo_t* target) {
      ++painted;
      paintBadge(target);
    });
  }
  cairo_restore(canvas.cr);
  EXPECT_EQ(painted, 5);
  EXPECT_EQ(looks.held(), 2u);
  paintAs("a", 1);
  EXPECT_EQ(painted, 5) << "the look on whole pixels stayed";
  // Another scale is another look; one larger than the whole budget is still kept alone.
  paintAs("a", 2);
  EXPECT_EQ(painted, 6);
  EXPECT_EQ(looks.held(), 1u);
  looks.clear();
  EXPECT_EQ(looks.held(), 0u);
  EXPECT_EQ(looks.bytesHeld(), 0u);
}

}  // namespace
}  // namespace zelvo::ui
