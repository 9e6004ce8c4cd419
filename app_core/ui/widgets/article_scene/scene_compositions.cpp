/*
 * Draws an article's picture for a given scene value by layering simple shapes on one shared cairo
 * context. SceneBoard::draw picks the composition with a switch; a scene paints its halo, then its
 * main object, then accents, and later shapes cover earlier ones, so the order of calls is part of
 * the drawing. Where a scene builds its own outline, it starts a new path, adds the shape and then
 * fills or strokes it in board units. What appears on a phone's screen is drawn by a callback that
 * places it from the rectangle it is handed.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include "core/artwork/artwork_look.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/scene_glyphs.h"
#include "ui/widgets/article_scene/scene_board.h"

// The thirty compositions, each drawn back to front over its soft halo, on the 160 x 90 board.
namespace zelvo::ui {
namespace {

using artwork::mix;
using theme::Color;

}  // namespace

// Serves two scenes that differ only in the glyph on the badge. The badge follows the calendar so
// that it lies on top of it.
void SceneBoard::drawRenew(const IconSpec& glyph) {
  blob({78, 46}, 34);
  calendar();
  badge({104, 64}, glyph, 10.5);
  sparkle({112, 26}, 4);
}

// Cases return once drawn, apart from guide, which breaks out to the code below the switch. A
// value that matches no case would end up there too.
void SceneBoard::draw(ArticleScene scene) {
  const Color ink50 = ink_.withAlpha(0.5);
  const Color ink16 = ink_.withAlpha(0.16);
  auto& cr = canvas_;
  switch (scene) {
    case ArticleScene::firstPhone: {
      blob({80, 46}, 34);
      phone({64, 15, 96, 75}, [&](const BoardRect& s) {
        const BoardPoint c = s.centre();
        // The plus is measured from the screen's centre, 7 units each way, so it follows the phone
        // if the phone's rectangle is changed.
        const StrokePaint pen = stroke(tint_, 3.4);
        strokeLine({c.x - 7, c.y}, {c.x + 7, c.y}, pen);
        strokeLine({c.x, c.y - 7}, {c.x, c.y + 7}, pen);
      });
      sparkle({108, 24}, 6.5);
      sparkle({52, 30}, 4.2);
      sparkle({110, 60}, 3, ink50);
      dot({48, 58}, 1.8);
      dot({116, 42}, 1.4, ink_.withAlpha(0.40));
      return;
    }
    case ArticleScene::region: {
      blob({80, 46}, 34);
      globe({78, 48}, 27);
      // The route starts at (58, 52), the centre also used by the ring and the dot below, so the
      // three must be moved together.
      dashed([&](const auto&) { quadCurve({58, 52}, {78, 6}, {102, 36}); }, stroke(tint_, 1.6));
      // In cairo an arc is joined to an existing current point by a straight line. Starting a new
      // path keeps the ring free of such a line.
      cr->begin_new_path();
      cr->arc(58, 52, 4.5, 0, 2 * std::numbers::pi);
      strokeCurrent(stroke(tint_, 1.4));
      dot({58, 52}, 2.2);
      pin();
      return;
    }
    case ArticleScene::control: {
      blob({80, 46}, 34);
      phone({62, 14, 96, 76}, [&](const BoardRect& s) { appGrid(s); });
      tap();
      const StrokePaint pen = stroke(tint_, 1.6);
      dashed([&](const auto&) { quadCurve({106, 62}, {114, 45}, {106, 28}); }, pen);
      // The head must lie along the end of the curve. That runs from its control point (114, 45)
      // to (106, 28), a step of (-8, -17), which is about -0.64 pi with y pointing down, close to
      // the angle given here.
      arrowHead({106, 28}, pen, -0.62 * std::numbers::pi, 4.5);
      return;
    }
    case ArticleScene::install: {
      blob({80, 48}, 33);
      phone({60, 20, 92, 78}, [&](const BoardRect& s) { appGrid(s, 3, true); });
      box({102, 10, 118, 26}, 4.5, tint_);
      icon(icons::scene::download, {110, 18}, onColor(), 11);
      const StrokePaint pen = stroke(tint_, 1.6);
      dashed([&](const auto&) { quadCurve({108, 30}, {106, 46}, {90, 52}); }, pen);
      // The last stretch of the curve is a step of (-16, 6), about 0.89 pi, so the head points
      // left and slightly down into the phone. Changing the control point means changing this
      // angle.
      arrowHead({90, 52}, pen, 0.93 * std::numbers::pi, 4.2);
      return;
    }
    case ArticleScene::wallet: {
      blob({78, 48}, 34);
      card({74, 32}, 40, -9);
      const BoardRect body{50, 38, 104, 72};
      shadow(body);
      box(body, 7);
      // The clasp reaches x = 108, 4 units past the body's right edge at 104, so it has to be
      // drawn after the body.
      box({84, 48, 108, 62}, 5, mix(paper_, tint_, 0.35));
      dot({92, 55}, 2.4, paper_);
      // The ring repeats the centre and radius of the dot just filled, giving that paper dot an
      // outline.
      cr->begin_new_path();
      cr->arc(92, 55, 2.4, 0, 2 * std::numbers::pi);
      strokeCurrent(line());
      coin({118, 66});
      coin({124, 55});
      sparkle({118, 30}, 5);
      sparkle({44, 30}, 3.4, ink50);
      return;
    }
    case ArticleScene::card: {
      blob({80, 46}, 34);
      card({72, 42}, 50, -12, mix(paper_, tint_, 0.45));
      card({88, 50}, 50, 6);
      sparkle({118, 24}, 5);
      dot({42, 62}, 1.8);
      return;
    }
    case ArticleScene::renew: drawRenew(icons::scene::clock); return;
    case ArticleScene::autoRenew: drawRenew(icons::scene::renewMoney); return;
    case ArticleScene::share: {
      blob({80, 46}, 36);
      // The link goes in before the phones, which are then drawn over its ends: 60 to 66 and 94 to
      // 100 fall within their rectangles, and the badge sits over the middle at x = 80.
      dashed([](const auto& canvas) {
        canvas->move_to(60, 46);
        canvas->line_to(100, 46);
      }, stroke(tint_, 1.6));
      // One figure serves both phones: a head 4 units above the screen's centre and shoulders set
      // 8 below it.
      const auto person = [&](const BoardRect& s) {
        const BoardPoint c = s.centre();
        dot({c.x, c.y - 4}, 4.2);
        cr->begin_new_path();
        upperHalfOval({c.x, c.y + 8}, 14, 10);
        strokeCurrent(stroke(tint_, 2.4));
      };
      phone({40, 22, 66, 70}, person);
      phone({94, 22, 120, 70}, person);
      badge({80, 46}, icons::scene::twoPeople, 10);
      return;
    }
    case ArticleScene::transfer: {
      blob({80, 48}, 34);
      phone({38, 26, 64, 74});
      // The check mark appears on the right phone alone, the one the arrow lands above.
      phone({96, 26, 122, 74}, [&](const BoardRect& s) { icon(icons::checkMark, s.centre(), tint_, 14, 2.4); });
      const StrokePaint pen = stroke(tint_, 1.8);
      dashed([&](const auto&) { quadCurve({58, 22}, {80, 2}, {102, 20}); }, pen);
      // The curve arrives with a step of (22, 18), about 0.22 pi, so the head continues it exactly
      // enough to look like one stroke.
      arrowHead({102, 20}, pen, 0.22 * std::numbers::pi, 4.5);
      return;
    }
    case ArticleScene::security: {
      blob({80, 46}, 34);
      const BoardRect outer{60, 14, 100, 66};
      shadow(outer);
      cr->begin_new_path();
      shieldPath(outer);
      fillCurrent(paper_);
      // The inner shield is the same outline drawn 5 units further in, which leaves a
      // paper-coloured rim around the wash.
      cr->begin_new_path();
      shieldPath(outer.inset(5));
      fillCurrent(wash());
      // The outer outline is traced a second time because it is stroked after the fills; stroked
      // earlier, the inner half of its line would be painted over.
      cr->begin_new_path();
      shieldPath(outer);
      strokeCurrent(line());
      icon(icons::scene::key, {80, 40}, ink_, 22);
      badge({100, 62}, icons::checkMark, 8.5);
      sparkle({110, 24}, 4.5);
      sparkle({50, 28}, 3.2, ink50);
      return;
    }
    case ArticleScene::proxy: {
      blob({78, 46}, 34);
      globe({74, 46}, 26);
      // The shield comes after the globe so that it stands in front of it, and its check mark is
      // centred on the same rectangle.
      const BoardRect guard{90, 42, 114, 72};
      fillAndOutline([&](const auto&) { shieldPath(guard); }, tint_);
      icon(icons::checkMark, guard.centre(), onColor(), 12, 2.2);
      dot({48, 24}, 1.8);
      return;
    }
    case ArticleScene::files: {
      blob({80, 48}, 34);
      shadow({52, 30, 108, 70});
      // This is the back of the folder, with its tab: the top edge runs at y = 30 to x = 70, then
      // slopes down to 35 at x = 75. The sheets and the front panel are laid over it in that
      // order.
      fillAndOutline(
          [](const auto& canvas) {
            canvas->move_to(52, 70);
            canvas->line_to(52, 30);
            canvas->line_to(70, 30);
            canvas->line_to(75, 35);
            canvas->line_to(108, 35);
            canvas->line_to(108, 70);
            canvas->close_path();
          },
          mix(paper_, tint_, 0.5));
      // x is a sheet's left edge before it is turned, so the sheets are centred at 72 and 88.
      for (const auto& [x, degrees] : {std::pair{62.0, -6.0}, std::pair{78.0, 4.0}}) {
        // Moving the origin to the sheet's centre makes the rotation turn it in place. Without the
        // save and restore, the second sheet would inherit the first one's shift and tilt.
        cr->save();
        cr->translate(x + 10, 34);
        cr->rotate(degrees * std::numbers::pi / 180);
        box({-10, -12, 10, 12}, 2);
        lines({-6, -6}, {12, 9, 11}, 4);
        cr->restore();
      }
      // The front panel hides the feet of the sheets. Untilted, a sheet spans y = 22 to 46, so its
      // last 4 units fall behind the panel's top edge at 42. The panel is also 2 units wider than
      // the back on either side.
      box({50, 42, 110, 70}, 4, tint_);
      badge({112, 66}, icons::scene::upload, 8.5);
      return;
    }
    case ArticleScene::keyboard: {
      blob({80, 46}, 34);
      phone({63, 13, 97, 77}, [&](const BoardRect& s) {
        lines({s.left + 4, s.top + 6}, {14, 10});
        // The upright bar runs from 3.5 to 8.5 below the screen's top, centred on the first text
        // line at 6.
        strokeLine({s.left + 16, s.top + 3.5}, {s.left + 16, s.top + 8.5}, stroke(tint_, 1.6));
        const double mid = s.centre().y;
        // A cairo clip can only be narrowed, so the restore below is what lets the keys and later
        // shapes draw free of it.
        cr->save();
        cr->begin_new_path();
        // The 34 is the phone's width, 97 - 63, and has to change with it.
        roundedRect(s, 0.08 * 34);  // the panel keeps to the screen's rounded corners
        cr->clip();
        // No new path is needed here, because clip() empties the current one.
        cr->rectangle(s.left, mid + 1, s.width(), s.bottom - mid - 1);
        fillCurrent(paper_.withAlpha(0.55));
        cr->restore();
        // k is the step from one key to the next. Keys are k - 1.2 wide and start 1.6 in from the
        // left, so the fifth ends at 0.4 + 5k, which is 1.6 short of the right edge: equal margins
        // on both sides.
        const double k = (s.width() - 2) / 5;
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 5; ++j) {
            const double x = s.left + 1.6 + j * k;
            // Rows step by 5.4 with keys 4.2 high, so the gap between rows is 1.2, the same as
            // between columns.
            const double y = mid + 3 + 5.4 * i;
            cr->begin_new_path();
            roundedRect({x, y, x + k - 1.2, y + 4.2}, 1);
            // The tinted key is the middle one of the bottom row.
            fillCurrent(i == 2 && j == 2 ? tint_ : ink16);
          }
        }
      });
      sparkle({110, 26}, 4.5);
      return;
    }
    case ArticleScene::screenshot: {
      blob({80, 46}, 34);
      // The rectangle that phone() returns is kept, since the frame marks outside the phone are
      // placed from it.
      const BoardRect display = phone({65, 17, 95, 73}, [&](const BoardRect& s) {
        cr->save();
        cr->begin_new_path();
        // The 30 is this phone's width, 95 - 65, and must follow it.
        roundedRect(s, 0.08 * 30);
        cr->clip();
        // The hills run right to the side and bottom edges of the screen, and the clip trims them
        // at the rounded corners.
        cr->move_to(s.left, s.bottom - 6);
        cr->line_to(s.left + 8, s.bottom - 16);
        cr->line_to(s.left + 15, s.bottom - 9);
        cr->line_to(s.left + 19, s.bottom - 13);
        cr->line_to(s.right, s.bottom - 5);
        cr->line_to(s.right, s.bottom);
        cr->line_to(s.left, s.bottom);
        cr->close_path();
        fillCurrent(tint_);
        cr->restore();
        dot({s.right - 6, s.top + 8}, 2.6, paper_);
      });
      // A negative inset grows the rectangle, here by 9 units, so the marks stand clear of the
      // screen.
      corners(display.inset(-9), stroke(tint_, 2.2), 6);
      sparkle({112, 22}, 6);
      return;
    }
    case ArticleScene::speed: {
      blob({80, 52}, 34);
      const BoardPoint c{80, 60};
      cr->begin_new_path();
      // With y pointing down, the angles from pi to 2 pi cover the upper half of the circle, and
      // closing the path draws the flat base.
      cr->arc(c.x, c.y, 30, std::numbers::pi, 2 * std::numbers::pi);
      cr->close_path();
      fillCurrent(paper_);
      cr->begin_new_path();
      cr->arc(c.x, c.y, 26, std::numbers::pi, 2 * std::numbers::pi);
      // The track is 5 wide on a radius of 26, so it covers 23.5 to 28.5 and stays inside the
      // dial's edge at 30.
      strokeCurrent(stroke(ink16, 5));
      cr->begin_new_path();
      // The reading stops at 1.72 pi on a scale from pi to 2 pi, which is 72 percent of the way
      // round. The needle below uses the same angle, so the two must be changed together.
      cr->arc(c.x, c.y, 26, std::numbers::pi, 1.72 * std::numbers::pi);
      strokeCurrent(stroke(tint_, 5));
      cr->begin_new_path();
      cr->arc(c.x, c.y, 30, std::numbers::pi, 2 * std::numbers::pi);
      cr->close_path();
      strokeCurrent(line());
      // The needle is 21 long and ends short of the band's inner edge at 23.5. Its tip works out
      // at about (93.4, 43.8).
      strokeLine(c, {c.x + 21 * std::cos(1.72 * std::numbers::pi), c.y + 21 * std::sin(1.72 * std::numbers::pi)},
                 stroke(ink_, 2.4));
      dot(c, 3.4, ink_);
      // The marks share their right end at 42 while their left ends step in by 3.2, giving lengths
      // of 14, 10.8 and 7.6.
      for (double y : {30.0, 38.0, 46.0}) strokeLine({28 + 0.4 * (y - 30), y}, {42, y}, stroke(tint_.withAlpha(0.7), 1.8));
      return;
    }
    case ArticleScene::game: {
      blob({80, 46}, 34);
      // Only adds shapes to the path that the caller has begun, so the same outline can be used
      // for the stroke and again for the fill.
      const auto pad = [&](const auto&) {
        roundedRect({46, 30, 114, 60}, 15);
        for (double x : {58.0, 102.0}) {
          // A new sub-path stops cairo from joining the circle to the end of the previous shape
          // with a straight line.
          cr->begin_new_sub_path();
          cr->arc(x, 58, 11, 0, 2 * std::numbers::pi);
          cr->close_path();
        }
      };
      shadow({46, 30, 114, 70});
      // One outline round the union: a double-width stroke under the fill leaves only its outer half.
      cr->begin_new_path();
      pad(cr);
      StrokePaint outline = line();
      outline.width *= 2;
      strokeCurrent(outline);
      cr->begin_new_path();
      pad(cr);
      // The circles overlap the rounded bar. Under the winding rule shapes that run the same way
      // round merge into one body, while the even-odd rule would leave the overlaps unfilled.
      cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
      fillCurrent(paper_);
      const StrokePaint cross = stroke(ink_, 3.2);
      strokeLine({52, 45}, {64, 45}, cross);
      strokeLine({58, 39}, {58, 51}, cross);
      // Four buttons stand around (100, 47); the top and right ones are strong, the left and
      // bottom ones faint.
      dot({100, 40}, 3.2);
      dot({108, 47}, 3.2);
      dot({92, 47}, 3.2, ink_.withAlpha(0.35));
      dot({100, 54}, 3.2, ink_.withAlpha(0.35));
      sparkle({116, 22}, 5);
      sparkle({44, 22}, 3.4, ink50);
      return;
    }
    case ArticleScene::android: {
      blob({80, 46}, 34);
      phone({64, 15, 96, 75}, [&](const BoardRect& s) { icon(icons::androidHead, s.centre(), tint_, 22, 2.2); });
      sparkle({108, 26}, 5.5);
      sparkle({52, 58}, 3.4, ink50);
      return;
    }
    case ArticleScene::desktop: {
      blob({78, 46}, 36);
      laptop();
      lines({48, 32}, {24, 16, 20}, 5);
      phone({98, 34, 120, 74}, [&](const BoardRect& s) { dot(s.centre(), 3); });
      return;
    }
    case ArticleScene::notification: {
      blob({80, 46}, 34);
      phone({62, 15, 96, 77}, [&](const BoardRect& s) {
        for (int i = 0; i < 2; ++i) {
          // Rows are 8 high and 11 apart: the first spans 4 to 12 below the screen's top and the
          // second 15 to 23, with a gap of 3.
          const BoardRect row{s.left + 2, s.top + 4 + 11 * i, s.right - 2, s.top + 12 + 11 * i};
          cr->begin_new_path();
          roundedRect(row, 2.5);
          fillCurrent(paper_);
          const double mid = row.centre().y;
          dot({row.left + 4, mid}, 1.8, i == 0 ? tint_ : ink16);
          lines({row.left + 8, mid}, {12}, 4.2, ink_.withAlpha(0.30));
        }
      });
      badge({98, 20}, icons::scene::bell, 10);
      return;
    }
    case ArticleScene::account: {
      blob({80, 46}, 34);
      const BoardRect profile{48, 24, 112, 66};
      shadow(profile);
      box(profile, 7);
      dot({66, 45}, 10);
      // The figure is drawn in the paper colour over the disc, so it must come after it.
      dot({66, 42}, 3.4, paper_);
      cr->begin_new_path();
      upperHalfOval({66, 52}, 12, 9);
      strokeCurrent(stroke(paper_, 2.4));
      lines({82, 38}, {22, 16, 19}, 7);
      sparkle({116, 22}, 4.5);
      return;
    }
    case ArticleScene::scan: {
      blob({80, 46}, 34);
      phone({64, 15, 96, 75}, [&](const BoardRect& s) {
        const BoardPoint c = s.centre();
        const double left = c.x - 8;
        const double top = c.y - 8;
        for (int i = 0; i < 16; ++i) {
          // Leaves out a fixed set of cells, so the pattern is the same at each repaint. For i = 5
          // the sum is 35 + 1 = 36, divisible by 3, and the cell is skipped. In all 0, 3, 5, 10,
          // 12 and 15 are skipped and ten cells are drawn.
          if ((7 * i + i / 4) % 3 == 0) continue;
          cr->begin_new_path();
          // Cells are 4 apart and 3.4 wide, which leaves a gap of 0.6 between neighbours.
          cr->rectangle(left + 4 * (i % 4), top + 4 * (i / 4), 3.4, 3.4);
          fillCurrent(ink_.withAlpha(0.70));
        }
        // The scan line runs 2 units beyond the screen's rectangle on both sides.
        strokeLine({s.left - 2, c.y}, {s.right + 2, c.y}, stroke(tint_, 1.8));
        corners({c.x - 13, c.y - 13, c.x + 13, c.y + 13}, stroke(tint_, 2), 5);
      });
      return;
    }
    case ArticleScene::gift: {
      blob({80, 48}, 34);
      const BoardRect body{60, 40, 100, 72};
      shadow(body);
      box(body, 3, tint_);
      // The lid overhangs the body by 4 units on each side and overlaps its top by 2, so no gap
      // shows between them.
      box({56, 32, 104, 42}, 3, mix(tint_, paper_, 0.3));
      cr->begin_new_path();
      // The ribbon runs over both lid and body, centred on x = 80. It is filled without an outline
      // and its two long sides are stroked separately, which leaves no line across its ends.
      cr->rectangle(76, 32, 8, 40);
      fillCurrent(paper_);
      strokeLine({76, 32}, {76, 72}, line());
      strokeLine({84, 32}, {84, 72}, line());
      for (double x : {73.0, 87.0}) {
        cr->begin_new_path();
        oval({x, 26}, 13, 9);
        strokeCurrent(line());
      }
      sparkle({112, 26}, 5.5);
      sparkle({48, 30}, 3.6, ink50);
      dot({114, 52}, 1.8);
      dot({44, 56}, 1.6);
      return;
    }
    case ArticleScene::network: {
      blob({80, 52}, 32);
      phone({68, 42, 92, 80}, [&](const BoardRect& s) { dot(s.centre(), 2.6); });
      const struct {
        double r, alpha;
      } arcs[] = {{9, 1.0}, {16, 0.7}, {23, 0.4}};
      for (const auto& a : arcs) {
        cr->begin_new_path();
        // The arcs share a centre above the phone and open upwards: 1.22 pi to 1.78 pi lies evenly
        // around 1.5 pi, straight up. They fade as they widen.
        cr->arc(80, 36, a.r, 1.22 * std::numbers::pi, 1.78 * std::numbers::pi);
        strokeCurrent(stroke(tint_.withAlpha(a.alpha), 3));
      }
      return;
    }
    case ArticleScene::storage: {
      blob({80, 46}, 34);
      // Goes from the bottom row up, so the single shadow, cast by the lowest row, is painted
      // before any row. Rows start at y = 22, 37 and 52 and are 13 high, which leaves gaps of 2.
      for (int n = 2; n >= 0; --n) {
        const BoardRect row{56, 22.0 + 15 * n, 104, 35.0 + 15 * n};
        if (n == 2) shadow(row);
        box(row, 4, n == 0 ? mix(paper_, tint_, 0.3) : paper_);
        const double mid = row.centre().y;
        dot({97, mid}, 1.9, n == 0 ? tint_ : ink16);
        lines({62, mid}, {16});
      }
      return;
    }
    case ArticleScene::release: {
      blob({80, 48}, 34);
      // Turns a list of corners into a closed outline that can be traced repeatedly. The closure
      // owns its points, so it stays valid after the list passed in is gone.
      const auto face = [](std::vector<BoardPoint> points) {
        return [points = std::move(points)](const Cairo::RefPtr<Cairo::Context>& canvas) {
          bool first = true;
          for (const BoardPoint p : points) {
            if (first) canvas->move_to(p.x, p.y);
            else canvas->line_to(p.x, p.y);
            first = false;
          }
          canvas->close_path();
        };
      };
      // The three faces meet at (80, 44) and share their edges, so a corner that is moved must be
      // moved in each face that uses it.
      const Trace top = face({{80, 22}, {104, 33}, {80, 44}, {56, 33}});
      const Trace left = face({{56, 33}, {80, 44}, {80, 72}, {56, 61}});
      const Trace right = face({{104, 33}, {80, 44}, {80, 72}, {104, 61}});
      shadow({56, 40, 104, 70});
      const auto fill = [&](const Trace& trace, Color color) {
        cr->begin_new_path();
        trace(cr);
        fillCurrent(color);
      };
      fill(left, paper_);
      fill(right, tint_);
      fill(top, mix(tint_, paper_, 0.45));
      // Outlines wait until the three fills are done; otherwise the fill of one face would cover
      // half of the line on an edge it shares with another.
      for (const Trace* trace : {&left, &right, &top}) {
        cr->begin_new_path();
        (*trace)(cr);
        strokeCurrent(line());
      }
      // The tape joins the midpoints of two opposite edges of the top face: (68, 27.5) lies
      // halfway between (80, 22) and (56, 33).
      strokeLine({68, 27.5}, {92, 38.5}, stroke(paper_, 2.4));
      sparkle({114, 22}, 6.5);
      sparkle({46, 26}, 4);
      dot({116, 54}, 1.8, ink_.withAlpha(0.40));
      return;
    }
    case ArticleScene::feature: {
      blob({78, 48}, 34);
      phone({58, 20, 90, 78}, [&](const BoardRect& s) { sparkle(s.centre(), 8); });
      sparkle({106, 24}, 8);
      sparkle({116, 44}, 4.5);
      sparkle({98, 58}, 3, ink50);
      return;
    }
    case ArticleScene::notice: {
      blob({80, 46}, 34);
      shadow({50, 40, 100, 70});
      // The back piece reaches x = 61, one unit under the horn that starts at 60, so no seam
      // shows.
      box({50, 37, 61, 53}, 3);
      fillAndOutline(
          [](const auto& canvas) {
            canvas->move_to(60, 38);
            canvas->line_to(96, 22);
            canvas->line_to(96, 66);
            canvas->line_to(60, 52);
            canvas->close_path();
          },
          tint_);
      strokeLine({58, 53}, {62, 66}, stroke(ink_, 2.6));
      const struct {
        double r, alpha;
      } arcs[] = {{10, 1.0}, {17, 0.55}};
      for (const auto& a : arcs) {
        cr->begin_new_path();
        // The arcs open to the right, evenly about angle 0, and are centred at y = 44, the middle
        // of the horn's mouth between 22 and 66.
        cr->arc(100, 44, a.r, -0.3 * std::numbers::pi, 0.3 * std::numbers::pi);
        strokeCurrent(stroke(tint_.withAlpha(a.alpha), 2.2));
      }
      return;
    }
    case ArticleScene::issue: {
      blob({80, 46}, 34);
      const BoardRect window{44, 22, 116, 68};
      shadow(window);
      box(window, 6);
      strokeLine({44, 31}, {116, 31}, line());
      // The dots sit at 26.5, midway between the window's top at 22 and the rule at 31.
      for (double x : {50.0, 55.0, 60.0}) dot({x, 26.5}, 1.4, ink16);
      cr->begin_new_path();
      cr->move_to(50, 50);
      for (const BoardPoint p : {BoardPoint{64, 50}, {70, 38}, {78, 62}, {84, 46}, {110, 46}}) cr->line_to(p.x, p.y);
      strokeCurrent(stroke(tint_, 2.4));
      // Marks the last point of the line above, so both must move together.
      dot({110, 46}, 3);
      return;
    }
    case ArticleScene::guide: break;
  }
  blob({80, 46}, 34);
  shadow({48, 26, 112, 68});
  // s mirrors one page into two about the spine at x = 80: the outer edge falls at 50 for -1 and
  // at 110 for 1.
  for (double s : {-1.0, 1.0}) {
    fillAndOutline(
        [&](const auto& canvas) {
          // quadCurve brings its own starting point, while quadTo goes on from where the path
          // stands. The outline therefore runs out along the top, down the outer edge and back to
          // the spine, and closing it draws the spine.
          quadCurve({80, 30}, {80 + 14 * s, 22}, {80 + 30 * s, 26});
          canvas->line_to(80 + 30 * s, 66);
          quadTo({80 + 14 * s, 62}, {80, 70});
          canvas->close_path();
        },
        s < 0 ? paper_ : mix(paper_, tint_, 0.3));
    for (int j = 0; j < 4; ++j) {
      // The text lines rise by 1.5 towards the outer edge, in keeping with the page's curved top.
      strokeLine({80 + 7 * s, 38.0 + 6 * j}, {80 + 23 * s, 36.5 + 6 * j}, stroke(ink16, 1.6));
    }
  }
  sparkle({114, 22}, 5);
}

}  // namespace zelvo::ui
