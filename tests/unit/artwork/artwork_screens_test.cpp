/*
 * Pins down the numbers and choices behind the drawn phone screens: placeholder, robot, wave,
 * sweep, signal glyph and home screen. The tests call layout functions and compare results, and
 * nothing is drawn. Many sizes are a share of the given width or height held between two limits,
 * so the tables mix values inside the limits with values beyond them.
 */
#include "core/artwork/artwork_screens.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/artwork/home_screen_layout.h"
#include "core/theme/icons/app_icons.h"

namespace zelvo::artwork {
namespace {

using models::PhoneCondition;

TEST(PlaceholderScreen, DiscBounds) {
  const struct {
    // The discs fit 0.34 of the width held between 26 and 64, but at most 0.72 of the width. 96
    // gives 32.64; 60 would give 20.4 and is raised to 26; 200 would give 68 and is cut to 64; at
    // 24 the bound of 17.28 wins over 26.
    double width, disc;
  } cases[] = {{24, 17.28}, {30, 21.6}, {60, 26}, {96, 32.64}, {150, 51}, {200, 64}, {400, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_NEAR(placeholderDisc(c.width), c.disc, 1e-9);
  }
}

// The caption needs a width of 96, so 95 loses it. Quiet blanks an offline phone, but an expired
// one keeps its clock. Marks are compared by address, so the layout must point at the shared icon
// objects and not at copies.
TEST(PlaceholderScreen, MarksAndCaptionsByCondition) {
  const struct {
    PhoneCondition condition;
    double width;
    bool quiet;
    const IconSpec* mark;
    std::optional<std::string> caption;
    bool blank;
  } cases[] = {
      {PhoneCondition::online, 96, false, nullptr, "No picture yet", false},
      {PhoneCondition::online, 95, false, nullptr, std::nullopt, false},
      {PhoneCondition::offline, 96, false, &powerMark(), std::nullopt, false},
      {PhoneCondition::offline, 96, true, nullptr, std::nullopt, true},
      {PhoneCondition::expired, 96, true, &icons::clock, std::nullopt, false},
      {PhoneCondition::maintenance, 60, false, &icons::gear, std::nullopt, false},
      {PhoneCondition::unpaid, 60, false, &cardMark(), std::nullopt, false},
      {PhoneCondition::suspended, 60, false, &padlockMark(), std::nullopt, false},
      {PhoneCondition::starting, 60, false, nullptr, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.condition));
    const auto layout = placeholderLayout(c.condition, c.width, c.quiet);
    EXPECT_EQ(layout.blank, c.blank);
    EXPECT_EQ(layout.mark, c.mark);
    EXPECT_EQ(layout.caption, c.caption);
    if (c.blank) continue;
    const double d = placeholderDisc(c.width);
    EXPECT_NEAR(layout.initialSize, 0.46 * d, 1e-9);
    if (c.mark) {
      EXPECT_NEAR(layout.markGap, 0.32 * d, 1e-9);
      // At width 96 the disc is 32.64, so the mark would be 11.1 and is raised to 12.
      EXPECT_NEAR(layout.markSize, std::clamp(0.34 * d, 12.0, 20.0), 1e-9);
    }
    if (c.caption) {
      // 0.08 of 96 is 7.68, raised to 10.
      EXPECT_NEAR(layout.captionSize, std::clamp(0.08 * c.width, 10.0, 12.5), 1e-9);
    }
  }
}

// The initial is the first whole character as a reader sees it, after leading spaces and in upper
// case, or ? when nothing is left. Cutting at a byte or a code point would lose the combining
// accent or the skin tone.
TEST(PlaceholderScreen, Initial) {
  const struct {
    const char* name;
    const char* initial;
  } cases[] = {
      {"pixel", "P"},         {"  work phone ", "W"}, {"", "?"},      {"   ", "?"}, {"\xC3\xA9t\xC3\xA9", "\xC3\x89"},
      {"e\xCC\x81t\xC3\xA9", "E\xCC\x81"},  // e with a combining acute stays one character
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},  // thumbs up with a skin tone
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placeholderInitial(c.name), c.initial);
  }
}

TEST(PlaceholderScreen, MarksReadAndFitTheGrid) {
  for (const IconSpec* mark : {&powerMark(), &clockMark(), &cardMark(), &padlockMark(), &icons::gear}) {
    for (const auto& shape : mark->shapes) {
      if (const auto* path = std::get_if<IconPathShape>(&shape)) {
        EXPECT_FALSE(path->error()) << path->data();
      }
    }
    const auto bounds = iconBounds(*mark);
    // Stops the test here, because the bounds are dereferenced below.
    ASSERT_TRUE(bounds);
    EXPECT_GE(bounds->left, 0);
    EXPECT_LE(bounds->right, 24);
    EXPECT_GE(bounds->top, 0);
    EXPECT_LE(bounds->bottom, 24);
  }
}

// The eye is fully open up to 0.86, shuts to 0.1 at 0.9 and is open again at 0.95, evenly in both
// directions: 0.88 and 0.925 lie halfway, at (1 + 0.1) / 2 = 0.55.
TEST(RobotScreen, BlinkOpenness) {
  const struct {
    double t, openness;
  } cases[] = {{0, 1}, {0.5, 1}, {0.86, 1}, {0.88, 0.55}, {0.9, 0.1}, {0.925, 0.55}, {0.95, 1}, {0.96, 1}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(blinkOpenness(c.t), c.openness, 1e-9);
  }
  // These fit 0.42 of the width held between 26 and 96: 24 would give 10.08, and 400 would give
  // 168.
  EXPECT_DOUBLE_EQ(robotSide(24), 26);
  EXPECT_DOUBLE_EQ(robotSide(100), 42);
  EXPECT_DOUBLE_EQ(robotSide(400), 96);
}

// The percentage becomes a fraction held between 0.04 and 0.96, so 0 and -20 both give 0.04. With
// no percentage the target is the current level, and the wave stays where it is.
TEST(WaveScreen, LevelFromPercent) {
  const struct {
    std::optional<int> percent;
    double level, target;
  } cases[] = {{0, 0.1, 0.04},  {100, 0.1, 0.96},   {50, 0.1, 0.5},    {-20, 0.1, 0.04},
               {250, 0.1, 0.96}, {std::nullopt, 0.1, 0.1}, {std::nullopt, 0.92, 0.92}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent.value_or(-1));
    EXPECT_NEAR(waveTarget(c.percent, c.level), c.target, 1e-9);
  }
  // The number needs both a known percentage and a width of at least 40.
  EXPECT_FALSE(waveShowsPercent(50, 39.9));
  EXPECT_TRUE(waveShowsPercent(50, 40));
  EXPECT_FALSE(waveShowsPercent(std::nullopt, 96));
  EXPECT_EQ(percentText(7), "7%");
  // These fit 0.17 of the width held between 11 and 22.
  EXPECT_DOUBLE_EQ(percentTextSize(40), 11);
  EXPECT_DOUBLE_EQ(percentTextSize(100), 17);
  EXPECT_DOUBLE_EQ(percentTextSize(200), 22);
  EXPECT_DOUBLE_EQ(fillingFraction(140), 1);
  EXPECT_DOUBLE_EQ(fillingFraction(-1), 0);
}

TEST(WaveScreen, Outline) {
  // 100 by 200: top at 100 for level 0.5, amplitude 2.4; crest points every 2 units up to x = 102.
  const auto front = waveOutline(100, 200, 0.5, 0, kFrontWave);
  // Two bottom corners enclose 52 crest points at x = 0, 2, up to 102, so the point for x has
  // index 1 + x / 2; index 9 is x = 16.
  ASSERT_EQ(front.size(), 2u + 52u);
  EXPECT_DOUBLE_EQ(front.front().y, 200);
  EXPECT_DOUBLE_EQ(front.back().x, 100);
  EXPECT_NEAR(front[1].y, 100, 1e-9);  // sin(0)
  // x = 12.5 would be a quarter turn; x = 16 is 0.256 of a turn.
  EXPECT_NEAR(front[9].y, 100 + std::sin(16.0 / 100 * 1.6 * 2 * M_PI) * 2.4, 1e-9);
  const auto back = waveOutline(100, 200, 0.5, 0.25, kBackWave);
  // The back wave's middle lies 0.6 of an amplitude higher, and its phase is 0.35 of a turn ahead
  // of the one passed in.
  EXPECT_NEAR(back[1].y, 100 - 0.6 * 2.4 + std::sin((0.25 + 0.35) * 2 * M_PI) * 2.4, 1e-9);
  // These fit 0.012 of the height held between 2 and 6; the height of 200 above gives 2.4.
  EXPECT_DOUBLE_EQ(waveAmplitude(100), 2);
  EXPECT_DOUBLE_EQ(waveAmplitude(1000), 6);

  const auto dark = waveShade(waveLookOf(theme::Brightness::dark), kFrontWave);
  const auto glass = theme::Color::fromArgb(0xFF121514);
  // White laid over the glass colour, a tenth of the way at the bottom and 0.06 at the top.
  EXPECT_NEAR(dark.bottom.red, glass.red + (1 - glass.red) * 0.1, 1e-9);
  EXPECT_NEAR(dark.top.red, glass.red + (1 - glass.red) * 0.06, 1e-9);
}

// The band is one unit wide and starts at 4 * v - 2, so v = 0.25 puts it from -1 to 0.
TEST(SweepScreen, BandPosition) {
  const struct {
    double v, from, to;
  } cases[] = {{0, -2, -1}, {0.25, -1, 0}, {0.5, 0, 1}, {0.75, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    const auto band = sweepBand(c.v);
    EXPECT_DOUBLE_EQ(band.fromX, c.from);
    EXPECT_DOUBLE_EQ(band.toX, c.to);
    EXPECT_DOUBLE_EQ(band.fromY, -1);
    EXPECT_DOUBLE_EQ(band.toY, 1);
    ASSERT_EQ(band.stops.size(), 3u);
    EXPECT_DOUBLE_EQ(band.stops[1].offset, 0.5);
    EXPECT_NEAR(band.stops[1].color.alpha, 0.16, 1e-9);
  }
}

// y grows downward. The centre lies below the chord by the root of radius squared less half the
// chord squared: for the outer arc 6.51, so the centre is at 29.01 and the top at 29.01 - 9.2 =
// 19.81, above the chord at 22.5.
TEST(SignalGlyph, ArcsBowUpward) {
  const auto outer = arcCentre(kSignalOuterArc);
  EXPECT_DOUBLE_EQ(outer.x, 24);
  EXPECT_NEAR(outer.y, 22.5 + std::sqrt(9.2 * 9.2 - 6.5 * 6.5), 1e-9);
  const auto inner = arcCentre(kSignalInnerArc);
  EXPECT_NEAR(inner.y, 26.6 + std::sqrt(4.6 * 4.6 - 3.2 * 3.2), 1e-9);
  // The top of each arc lies above its chord.
  EXPECT_LT(outer.y - kSignalOuterArc.radius, 22.5);
  EXPECT_LT(inner.y - kSignalInnerArc.radius, 26.6);
}

TEST(HomeScreen, CellsKeepTheirLabelWidthsWhateverTheWidth) {
  for (const double width : {360.0, 300.0, 260.0}) {
    SCOPED_TRACE(width);
    const auto layout = homeScreenLayout(width, 640);
    ASSERT_EQ(layout.apps.size(), 6u);
    // Four columns share what is left after two margins of 20 and three gaps of 8: a width of 360
    // gives cells of 74.
    const double cell = (width - 40 - 24) / 4;
    const double labels[] = {34, 28, 38, 30, 36, 26};
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const auto& app = layout.apps[i];
      // The narrowest cell here is 49 and the widest label 38, so no label is cut at these widths.
      EXPECT_DOUBLE_EQ(app.label.width, std::min(labels[i], cell));
      EXPECT_DOUBLE_EQ(app.icon.height, 46);
      EXPECT_DOUBLE_EQ(app.label.y, app.icon.y + 52);
      // Icons are centred in their cells; the remainder sends the fifth and sixth apps back to the
      // first two columns.
      EXPECT_DOUBLE_EQ(app.icon.x + app.icon.width / 2, 20 + (i % 4) * (cell + 8) + cell / 2);
    }
    EXPECT_DOUBLE_EQ(layout.apps[0].icon.y, 210);
    EXPECT_DOUBLE_EQ(layout.apps[4].icon.y, 210 + 57 + 18);
    EXPECT_EQ(layout.dock, (Box{16, 640 - 78, width - 32, 64}));
    EXPECT_DOUBLE_EQ(layout.dockIcons[0].width, 44);
    ASSERT_EQ(layout.dockIcons.size(), 4u);
    // Equal space around each dock icon: the edge gaps are half the gaps between.
    const double gap = layout.dockIcons[1].x - (layout.dockIcons[0].x + 44);
    // The dock starts at 16 and has 10 of padding. At a width of 360, the 308 inside less four
    // icons of 44 leaves 132: gaps of 33, with 16.5 at each edge.
    EXPECT_NEAR(layout.dockIcons[0].x - (16 + 10), gap / 2, 1e-9);
    EXPECT_NEAR((16 + width - 32 - 10) - (layout.dockIcons[3].x + 44), gap / 2, 1e-9);
  }
}

TEST(HomeScreen, ANarrowBoxKeepsIconsSquareAndInsideTheDock) {
  const auto layout = homeScreenLayout(180, 400);
  for (const auto& app : layout.apps) EXPECT_DOUBLE_EQ(app.icon.width, app.icon.height);
  // The cell is only 29 wide, less than the usual icon of 46, so the icon shrinks to the cell in
  // both directions.
  EXPECT_DOUBLE_EQ(layout.apps[0].icon.width, (180 - 64) / 4.0);
  const auto& last = layout.dockIcons.back();
  EXPECT_LE(last.x + last.width, layout.dock.x + layout.dock.width - 10 + 1e-9);
}

}  // namespace
}  // namespace zelvo::artwork
