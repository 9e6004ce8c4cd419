/*
 * Checks the illustrations drawn for articles: choosing a scene from a text, fitting its board
 * into a picture, mixing its colours from the palette, cutting outlines into dashes and keeping
 * the glyphs on their grid. The choice of scene depends on the order of keyword groups, and the
 * drawing parts are plain arithmetic compared within small tolerances. Two helpers, one measuring
 * a polyline and one comparing two of them, serve the dash tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "core/learn/article_scene.h"
#include "core/learn/scene_dashes.h"
#include "core/theme/app_palette.h"
#include "core/theme/icons/scene_glyphs.h"

namespace zelvo {
namespace article_scene_test {

using theme::AppPalette;
using theme::Color;

TEST(ArticleScene, TextFormsNameEveryValueOnce) {
  std::set<std::string> names;
  // The set drops duplicates, so 30 names also prove that no two scenes share a text form.
  for (ArticleScene scene : allArticleScenes()) names.insert(toString(scene));
  EXPECT_EQ(names.size(), 30u);
  EXPECT_EQ(toString(ArticleScene::firstPhone), "ArticleScene.firstPhone");
  EXPECT_EQ(toString(ArticleScene::autoRenew), "ArticleScene.autoRenew");
  EXPECT_EQ(toString(ArticleScene::guide), "ArticleScene.guide");
  // With 30 values counted from 0, guide is the last one; a scene added after it would break this
  // line.
  EXPECT_EQ(static_cast<int>(ArticleScene::guide), 29);
}

// Matching ignores case and word boundaries, and the first group with a hit wins. Reordering
// groups therefore changes results: "Lower latency for gaming" gives speed although it also speaks
// of games, and "Transfer files to your phone" gives transfer, not files.
TEST(ArticleScene, ForTextTakesTheFirstGroupWithAKeywordAnywhereInTheLowerCasedText) {
  const struct {
    const char* text;
    std::optional<ArticleScene> scene;
  } cases[] = {
      {"", std::nullopt},
      {"Hello there", std::nullopt},
      {"WALLET top-ups", ArticleScene::wallet},
      // plain substrings, inside other words
      {"Best games for your phone", ArticleScene::game},
      {"Discard changes", ArticleScene::card},
      {"Machine setup", ArticleScene::firstPhone},
      // group order breaks ties, whatever comes first in the text
      {"Auto-renew and expiry", ArticleScene::autoRenew},
      {"Lower latency for gaming", ArticleScene::speed},
      {"Transfer files to your phone", ArticleScene::transfer},
      {"Choose a region for your first phone", ArticleScene::region},
      {"Your subscription expires soon", ArticleScene::renew},
      {"Install an APK", ArticleScene::install},
      {"Sign-in with a passkey", ArticleScene::security},
      {"Using a VPN", ArticleScene::proxy},
      {"Clipboard sync", ArticleScene::keyboard},
      {"Taking a screenshot", ArticleScene::screenshot},
      {"Android 14 is here", ArticleScene::android},
      {"Works in your browser", ArticleScene::desktop},
      {"Alerts you can trust", ArticleScene::notification},
      {"Your account", ArticleScene::account},
      {"Your profile", ArticleScene::files},  // "file" inside "profile", and files come first
      {"Scan a QR code", ArticleScene::scan},
      {"A free trial", ArticleScene::gift},
      {"Connection outage in Europe", ArticleScene::network},
      {"More storage", ArticleScene::storage},
      {"Invite a guest", ArticleScene::share},
      {"Touch gestures", ArticleScene::control},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(articleSceneForText(c.text), c.scene);
  }
}

// The board is 160 x 90 and the scale is width / 160, whatever the height. The shift is in board
// units, before scaling: at 320 x 240 the picture is 120 units high, and (120 - 90) / 2 = 15 units
// make 30 pixels.
TEST(ScenePlacement, TheBoardSpansTheWidthAndSitsCentredVertically) {
  const struct {
    double width, height, scale, shiftY;
  } cases[] = {
      {320, 180, 2, 0},    // 16:9: no bands
      {320, 240, 2, 15},   // taller: 30-pixel bands above and below
      {320, 120, 2, -15},  // wider: 30 pixels of the board run past each edge
      {72, 40.5, 0.45, 0},
  };
  for (const auto& c : cases) {
    const ScenePlacement place = placeScene(c.width, c.height);
    EXPECT_DOUBLE_EQ(place.scale, c.scale) << c.width << "x" << c.height;
    EXPECT_NEAR(place.shiftY, c.shiftY, 1e-9) << c.width << "x" << c.height;
    // The same shift turned into pixels must equal half of the height left over, which ties the
    // two results together and not just to the table.
    EXPECT_NEAR(place.shiftY * place.scale, (c.height - 90 * c.scale) / 2, 1e-9);
  }
}

TEST(SceneColors, DarkAndLightPalettesGiveTheirOwnPaperInkAndBackdropStrength) {
  const AppPalette dark = AppPalette::dark();
  const AppPalette light = AppPalette::light();
  const SceneColors d = SceneColors::of(dark);
  const SceneColors l = SceneColors::of(light);
  EXPECT_TRUE(d.dark);
  EXPECT_FALSE(l.dark);
  EXPECT_EQ(d.surface, dark.surface1);
  EXPECT_EQ(l.surface, light.surface1);
  EXPECT_EQ(d.ink, dark.textPrimary);
  EXPECT_EQ(l.ink, light.textPrimary);
  // Light paper is the plain background; dark paper is surface3 moved 8 % of the way to the text
  // colour, checked per channel below.
  EXPECT_EQ(l.paper, light.bg);
  EXPECT_NEAR(d.paper.red, dark.surface3.red + (dark.textPrimary.red - dark.surface3.red) * 0.08, 1e-12);
  EXPECT_NEAR(d.paper.blue, dark.surface3.blue + (dark.textPrimary.blue - dark.surface3.blue) * 0.08, 1e-12);

  const Color tint = Color::fromArgb(0xFF3080F0);
  // A backdrop starts from the surface and moves toward the tint, by 16 % in the dark theme and 13
  // % in the light one.
  const Color db = d.backdrop(tint);
  const Color lb = l.backdrop(tint);
  EXPECT_NEAR(db.blue, d.surface.blue + (tint.blue - d.surface.blue) * 0.16, 1e-12);
  EXPECT_NEAR(lb.blue, l.surface.blue + (tint.blue - l.surface.blue) * 0.13, 1e-12);
  // The blend takes alpha along: a translucent tint gives a translucent backdrop.
  EXPECT_NEAR(d.backdrop(tint.withAlpha(0)).alpha, 1 - 0.16, 1e-12);
}

// ---- dashes

Polyline straight(double length) { return {{0, 0}, {length, 0}}; }

// Adds up the straight pieces between neighbouring points; an empty line or a single point has
// length 0.
double lengthOf(const Polyline& line) {
  double total = 0;
  for (std::size_t i = 1; i < line.size(); ++i) {
    total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  }
  return total;
}

void expectLine(const Polyline& got, const Polyline& want) {
  // A failed ASSERT leaves only this helper, not the test that called it. It has to come before
  // the loop, which indexes both lines by the length of the first.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "point " << i;
  }
}

// The arguments are the contours, the dash length and the gap. A path of 2 ends before the first
// dash of 3 does, so it comes back whole and is not dropped.
TEST(SceneDashes, APathShorterThanOneDashIsOneWholeDash) {
  const auto dashes = dashPolylines({straight(2)}, 3, 2.6);
  ASSERT_EQ(dashes.size(), 1u);
  expectLine(dashes[0], straight(2));
}

TEST(SceneDashes, DashesFollowTheLengthAcrossCornersAndCutTheLastAtTheEnd) {
  // 10 along x, then 10 down: dashes at 0, 5.6, 11.2, 16.8, the last cut at 20.
  const Polyline corner{{0, 0}, {10, 0}, {10, 10}};
  // A dash starts every 3 + 2.6 = 5.6 along the path, measured through the corner, so four starts
  // lie within the length of 20.
  const auto dashes = dashPolylines({corner}, 3, 2.6);
  ASSERT_EQ(dashes.size(), 4u);
  expectLine(dashes[0], {{0, 0}, {3, 0}});
  // The second dash turns the corner: 5.6..8.6 lies before it.
  EXPECT_NEAR(dashes[1].front().x, 5.6, 1e-9);
  // The third one, 11.2..14.2, lies after the corner.
  EXPECT_NEAR(dashes[2].front().y, 1.2, 1e-9);
  // 14.2 along the path is 10 across and 4.2 down.
  EXPECT_NEAR(dashes[2].back().y, 4.2, 1e-9);
  // 16.8 + 3 = 19.8 is still within 20, so this dash keeps its full length.
  EXPECT_NEAR(lengthOf(dashes[3]), 3, 1e-9);
  const Polyline turning{{0, 0}, {10, 0}, {10, 1}};
  const auto across = dashPolylines({turning}, 3, 2.6);
  // This path is 11 long and a third dash would start at 11.2, so there are only two.
  ASSERT_EQ(across.size(), 2u);
  expectLine(across[1], {{5.6, 0}, {8.6, 0}});
  // With dashes of 6 and gaps of 1 the second runs from 7 and would end at 13. It is cut at 11 and
  // keeps the corner as a point of its own, without which the dash would slant across it.
  expectLine(dashPolylines({turning}, 6, 1).at(1), {{7, 0}, {10, 0}, {10, 1}});
}

TEST(SceneDashes, EveryContourStartsWithAFreshDash) {
  // The first contour ends 1 into a gap; the second still starts with a dash at its own length 0.
  const auto dashes = dashPolylines({straight(4), Polyline{{0, 10}, {4, 10}}}, 3, 2.6);
  // Each contour of 4 has room for one dash, as the next would start at 5.6.
  ASSERT_EQ(dashes.size(), 2u);
  expectLine(dashes[0], straight(3));
  expectLine(dashes[1], {{0, 10}, {3, 10}});
  // No contours, a contour of a single point and a dash length of 0 all give no dashes. A zero
  // dash has to be handled apart, since it has no length to draw.
  EXPECT_TRUE(dashPolylines({}, 3, 2.6).empty());
  EXPECT_TRUE(dashPolylines({Polyline{{1, 1}}}, 3, 2.6).empty());
  EXPECT_TRUE(dashPolylines({straight(4)}, 0, 2.6).empty());
}

TEST(SceneGlyphs, EveryGlyphReadsAndStaysOnTheGrid) {
  for (const IconSpec* glyph : {&icons::scene::download, &icons::scene::upload, &icons::scene::clock,
                                &icons::scene::renewMoney, &icons::scene::twoPeople, &icons::scene::key,
                                &icons::scene::bell}) {
    ASSERT_FALSE(glyph->shapes.empty());
    for (const IconShape& shape : glyph->shapes) {
      // Only path shapes hold text that has to be parsed; for other shapes get_if gives null and
      // the check is skipped.
      if (const auto* path = std::get_if<IconPathShape>(&shape)) {
        EXPECT_FALSE(path->error()) << path->data();
      }
    }
    const auto bounds = iconBounds(*glyph);
    // The bounds are optional and are read through the pointer operator below, so the test must
    // stop here when there are none.
    ASSERT_TRUE(bounds);
    EXPECT_GE(bounds->left, 0);
    EXPECT_GE(bounds->top, 0);
    // The grid runs from 0 to 24 both ways, and touching its edge is allowed.
    EXPECT_LE(bounds->right, 24);
    EXPECT_LE(bounds->bottom, 24);
  }
}

}  // namespace article_scene_test
}  // namespace zelvo
