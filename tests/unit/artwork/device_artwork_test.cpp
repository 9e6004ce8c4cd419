/*
 * Pins down the rules behind a drawn phone: its proportions, its finish, and what its screen,
 * frame and veil look like in a given state. The path starts with a phone record, from which
 * DeviceArtwork::condition fills in plain fields; screen(), frameColors and veilOf then decide
 * from such a value what to paint. Because of that split, the later tests build DeviceArtwork
 * values by hand and set just the flags whose precedence matters. Time comes from one constant, so
 * no result depends on when the tests run.
 */
#include "core/artwork/device_artwork.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/artwork/artwork_look.h"
#include "core/artwork/artwork_tier.h"

namespace zelvo::artwork {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using models::PictureBytes;
using namespace std::chrono_literals;

// Noon UTC on 7 March 2026. A constant instant keeps the one-minute offsets of the picture test
// exact.
const Instant kNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} + 12h;

// The tag fills all eight bytes, so pictures made with different tags stay distinct whether
// handles or contents are compared.
PictureBytes bytes(std::uint8_t tag) { return std::make_shared<const std::vector<std::uint8_t>>(8, tag); }

// The heights fit a 20:9 screen inside an even margin: 96 wide with 3.5 a side gives (96 - 7) * 20
// / 9 + 7 = 204.778, and 24 wide with 2.5 a side gives 19 * 20 / 9 + 5 = 47.222. No tier is passed
// in, so the finish cannot change the height.
TEST(DeviceArtwork, OutlineHeightFollowsTheWidthAlone) {
  const struct {
    double width, height;
  } cases[] = {{24, 47.222}, {96, 204.778}, {132, 284.778}, {100, 213.667}, {10, 16.111}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_NEAR(DeviceArtwork::outlineHeightFor(c.width), c.height, 0.001);
  }
}

TEST(DeviceArtwork, BezelAndCornersPerFinish) {
  const struct {
    ArtworkTier tier;
    double width, bezel, radius, screenRadius;
    bool shadow;
  } cases[] = {
      {ArtworkTier::standard, 24, 1.2, 5, 3.8, false},    {ArtworkTier::flagship, 96, 2.016, 9, 6.984, true},
      {ArtworkTier::standard, 96, 2.6, 9, 6.4, false},    {ArtworkTier::lifted, 60, 1.8, 6.6, 4.8, false},
      {ArtworkTier::polished, 132, 2.6, 9, 6.4, false},   {ArtworkTier::polished, 60, 1.5, 6.6, 5.1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const auto frame = frameGeometry(c.tier, c.width, 200);
    EXPECT_NEAR(frame.bezel, c.bezel, 1e-9);
    EXPECT_NEAR(frame.radius, c.radius, 1e-9);
    EXPECT_NEAR(frame.screenRadius, c.screenRadius, 1e-9);
    EXPECT_NEAR(frame.screenWidth, c.width - 2 * c.bezel, 1e-9);
    EXPECT_NEAR(frame.screenHeight, 200 - 2 * c.bezel, 1e-9);
    // An assertion rather than an expectation: it leaves the test on a mismatch, so the
    // dereference below cannot reach an empty optional.
    ASSERT_EQ(frame.shadow.has_value(), c.shadow);
    if (c.shadow) {
      EXPECT_EQ(*frame.shadow, (theme::BoxShadow{theme::Color::fromArgb(0x8C000000), 0, 10, 18, -6}));
    }
  }
}

// Rank 0 stays standard even when it is also the last rank, as with a count of 1. Otherwise the
// last rank is the flagship, the ranks before it are polished, and rank 1 becomes lifted once
// there are at least four. With five, ranks 2 and 3 are both polished.
TEST(ArtworkTier, FinishFromRank) {
  using enum ArtworkTier;
  const struct {
    int count;
    std::vector<ArtworkTier> tiers;
  } cases[] = {
      {0, {standard}},
      {1, {standard}},
      {2, {standard, flagship}},
      {3, {standard, polished, flagship}},
      {4, {standard, lifted, polished, flagship}},
      {5, {standard, lifted, polished, polished, flagship}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    for (int rank = 0; rank < static_cast<int>(c.tiers.size()); ++rank) {
      EXPECT_EQ(tierForRank(rank, c.count), c.tiers[rank]) << "rank " << rank;
    }
  }
  // Counts and ranks outside the table still give a tier: a count of 0 yields standard whatever
  // the rank, and a rank beyond either end takes the tier of that end.
  EXPECT_EQ(tierForRank(5, 0), standard);
  EXPECT_EQ(tierForRank(9, 4), flagship);  // past the end
  EXPECT_EQ(tierForRank(-3, 4), standard);
}

// What the named constructor derives for each condition.
TEST(DeviceArtwork, FieldsFromThePhone) {
  struct Case {
    const char* name;
    DeviceStatus status;
    std::optional<std::string> operation;
    bool full;
    ArtworkDetail detail;
    bool picture, dimmed, starting, restarting, working;
    std::optional<int> fill;
  };
  // Maintenance is the one dimmed condition here that keeps its picture. An operation overrides an
  // online status: "restarting" gets its own flag, while "restoring" counts as general work.
  const Case cases[] = {
      {"online tile", DeviceStatus::online, {}, false, ArtworkDetail::wallpaper, true, false, false, false, false, {}},
      {"online page", DeviceStatus::online, {}, true, ArtworkDetail::wallpaper, true, false, false, false, false, {}},
      {"maintenance", DeviceStatus::maintenance, {}, false, ArtworkDetail::off, true, true, false, false, false, {}},
      {"offline", DeviceStatus::offline, {}, false, ArtworkDetail::off, false, true, false, false, false, {}},
      {"expired", DeviceStatus::expired, {}, true, ArtworkDetail::off, false, true, false, false, false, {}},
      {"starting", DeviceStatus::starting, {}, false, ArtworkDetail::off, false, true, true, false, false, {}},
      {"restarting", DeviceStatus::online, "restarting", false, ArtworkDetail::off, false, true, false, true, false, {}},
      {"setting up", DeviceStatus::provisioning, {}, false, ArtworkDetail::provisioning, false, true, false, false, true,
       40},
      {"working", DeviceStatus::online, "restoring", false, ArtworkDetail::off, false, true, false, false, true, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloudPhone phone{.id = "p", .name = "Pixel", .status = c.status, .operation = c.operation};
    // Each row's phone gets both pictures and both progress values, so an empty expectation proves
    // that the condition suppressed the data. The two progress values differ to show the source:
    // provisioning reports 0.4 as 40, a running operation reports its own 70.
    phone.listPicture = bytes(1);
    phone.detailThumbnail = bytes(2);
    phone.operationPercent = 70;
    phone.provisionProgress = 0.4;
    const auto artwork = DeviceArtwork::condition(phone, 96, 200, {.full = c.full, .placeholder = false}, kNow);
    EXPECT_EQ(artwork.detail, c.detail);
    EXPECT_EQ(artwork.hasPicture(), c.picture);
    if (c.picture) {
      EXPECT_EQ(artwork.picture, c.full ? phone.detailPicture() : phone.listPicture);
    }
    EXPECT_EQ(artwork.dimmed, c.dimmed);
    EXPECT_EQ(artwork.starting, c.starting);
    EXPECT_EQ(artwork.restarting, c.restarting);
    EXPECT_EQ(artwork.working, c.working);
    EXPECT_EQ(artwork.fillPercent, c.fill);
    EXPECT_EQ(artwork.compact, !c.full);
    EXPECT_FALSE(artwork.accentRim);
    EXPECT_EQ(artwork.tier, ArtworkTier::standard);
    // The instant passed in is 12:00 UTC, yet each row expects this text, so the face does not
    // show the time it is given.
    EXPECT_EQ(artwork.clock, "21:42");
    EXPECT_DOUBLE_EQ(artwork.waveLevel, 0.1);
    EXPECT_FALSE(artwork.placeholder);
  }
  // A settling phone raises the wave from 0.1 to 0.92. No progress is set on it, so the fill stays
  // empty rather than becoming 0, and the default options leave the placeholder switched on.
  CloudPhone settling{.id = "p", .status = DeviceStatus::provisioning};
  settling.settling = true;
  const auto artwork = DeviceArtwork::condition(settling, 96, 200, {}, kNow);
  EXPECT_DOUBLE_EQ(artwork.waveLevel, 0.92);
  EXPECT_EQ(artwork.fillPercent, std::nullopt);
  EXPECT_TRUE(artwork.placeholder);
  EXPECT_FALSE(artwork.quiet);
}

TEST(DeviceArtwork, ListPictureGivesWayToANewerLastScreen) {
  CloudPhone phone{.id = "p", .status = DeviceStatus::online};
  phone.detailThumbnail = bytes(2);
  EXPECT_EQ(listPictureOf(phone), phone.detailThumbnail);  // no list picture
  phone.listPicture = bytes(1);
  EXPECT_EQ(listPictureOf(phone), phone.listPicture);
  phone.lastScreen = bytes(3);
  EXPECT_EQ(listPictureOf(phone), phone.lastScreen);  // capture time unknown: the last screen wins
  // From here both capture times are known and the later one decides: a last screen from 11:59
  // loses to a list picture from 12:00, and one from 12:01 beats it.
  phone.pictureTakenAt = kNow;
  phone.lastScreenAt = kNow - 1min;
  EXPECT_EQ(listPictureOf(phone), phone.listPicture);
  phone.lastScreenAt = kNow + 1min;
  EXPECT_EQ(listPictureOf(phone), phone.lastScreen);
}

TEST(DeviceArtwork, ScreenChoiceInOrder) {
  const CloudPhone online{.id = "p", .name = "A", .status = DeviceStatus::online};
  struct Case {
    const char* name;
    DeviceArtwork artwork;
    ArtworkScreen screen;
  };
  // Most rows set two competing inputs, so the expected screen shows which is looked at first:
  // restarting, then starting, both ahead of a picture, and working ahead of the placeholder. A
  // fill of 30 changes the screen only with the provisioning detail; when off, the glass stays
  // dark. New rows must name the fields in their declaration order, as C++20 requires of
  // designated initializers.
  const Case cases[] = {
      {"placeholder", {.detail = ArtworkDetail::wallpaper, .phone = online, .placeholder = true},
       ArtworkScreen::placeholder},
      {"placeholder on an off screen", {.detail = ArtworkDetail::off, .phone = online, .placeholder = true},
       ArtworkScreen::placeholder},
      {"no placeholder with a clock", {.detail = ArtworkDetail::clock, .phone = online, .placeholder = true},
       ArtworkScreen::wallpaper},
      {"no placeholder without a phone", {.detail = ArtworkDetail::off, .placeholder = true}, ArtworkScreen::darkGlass},
      {"robot before a picture", {.picture = bytes(1), .restarting = true}, ArtworkScreen::robot},
      {"robot before the spinner", {.starting = true, .restarting = true}, ArtworkScreen::robot},
      {"spinner before a picture", {.picture = bytes(1), .starting = true}, ArtworkScreen::spinner},
      {"wave before the placeholder", {.detail = ArtworkDetail::off, .working = true, .phone = online, .placeholder = true},
       ArtworkScreen::wave},
      {"wave over provisioning", {.detail = ArtworkDetail::provisioning, .working = true}, ArtworkScreen::wave},
      {"dark glass", {.detail = ArtworkDetail::off, .fillPercent = 30}, ArtworkScreen::darkGlass},
      {"filling", {.detail = ArtworkDetail::provisioning, .fillPercent = 30}, ArtworkScreen::filling},
      {"sweep", {.detail = ArtworkDetail::provisioning}, ArtworkScreen::sweep},
      {"wallpaper", {.detail = ArtworkDetail::clockAndDots}, ArtworkScreen::wallpaper},
      {"picture", {.detail = ArtworkDetail::off, .picture = bytes(1)}, ArtworkScreen::picture},
      {"empty bytes are no picture", {.detail = ArtworkDetail::off, .picture = std::make_shared<const std::vector<std::uint8_t>>()},
       ArtworkScreen::darkGlass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.artwork.screen(), c.screen);
    // Checked in both directions, so the predicate cannot drift from the choice made by screen().
    EXPECT_EQ(c.artwork.showsPlaceholder(), c.screen == ArtworkScreen::placeholder);
  }
}

TEST(DeviceArtwork, FrameColours) {
  const auto dark = theme::Brightness::dark, light = theme::Brightness::light;
  const auto c = theme::Color::fromArgb;
  const CloudPhone phone{.id = "p", .status = DeviceStatus::expired};

  // Decorative phones: the gold rim.
  const auto gold = frameColors(DeviceArtwork{}, light);
  EXPECT_EQ(gold.rim, (std::vector{c(0xFFD2B667).withAlpha(0.55), c(0xFFD2B667).withAlpha(0.25)}));

  // A real phone under the light palette: the light base, lit even when its screen is off.
  DeviceArtwork real{.detail = ArtworkDetail::off, .accentRim = false, .phone = phone};
  auto colors = frameColors(real, light);
  EXPECT_EQ(colors.bezelBottom, c(0xFF7D8278));
  EXPECT_EQ(colors.rim, (std::vector{theme::lift(c(0xFF7D8278), 0.26), theme::shade(c(0xFF7D8278), 0.38)}));
  EXPECT_EQ(colors.bezelTop, theme::lift(c(0xFF7D8278), 0.1));
  EXPECT_EQ(frameColors(real, dark).bezelBottom, c(0xFF212A16));

  // No phone, off, no picture: unlit.
  DeviceArtwork unlit{.detail = ArtworkDetail::off, .accentRim = false, .tier = ArtworkTier::flagship};
  // With neither phone, picture nor lit detail the frame takes a darker base, and its highlights
  // are weaker: the bezel's top is lifted by 0.05 instead of 0.1.
  EXPECT_FALSE(unlit.isLit());
  colors = frameColors(unlit, light);
  EXPECT_EQ(colors.bezelBottom, c(0xFF161918));
  EXPECT_EQ(colors.rim, (std::vector{theme::lift(c(0xFF161918), 0.16), theme::lift(c(0xFF161918), 0.1),
                                     theme::shade(c(0xFF161918), 0.38)}));
  EXPECT_EQ(colors.bezelTop, theme::lift(c(0xFF161918), 0.05));

  // A lit detail is enough for the normal dark base, even without a phone. The polished rim has
  // three stops where the standard one has two, the extra one being half the first lift: 0.46,
  // then 0.23.
  DeviceArtwork polished{.detail = ArtworkDetail::clock, .accentRim = false, .tier = ArtworkTier::polished};
  EXPECT_EQ(frameColors(polished, dark).rim,
            (std::vector{theme::lift(c(0xFF212A16), 0.46), theme::lift(c(0xFF212A16), 0.23),
                         theme::shade(c(0xFF212A16), 0.38)}));
}

// Dimming outranks the theme: its black veil, alpha 0x8C or about 55 percent, appears even under
// the light palette. The faint one, 0x2E or about 18 percent, needs a phone, a compact tile and
// the dark palette together.
TEST(DeviceArtwork, Veils) {
  const auto dark = theme::Brightness::dark, light = theme::Brightness::light;
  const CloudPhone phone{.id = "p", .status = DeviceStatus::online};
  const DeviceArtwork tile{.phone = phone, .compact = true};
  EXPECT_EQ(veilOf(tile, light), std::nullopt);
  EXPECT_EQ(veilOf(tile, dark), theme::Color::fromArgb(0x2E000000));
  EXPECT_EQ(veilOf(DeviceArtwork{.compact = true}, dark), std::nullopt);  // no phone
  EXPECT_EQ(veilOf(DeviceArtwork{.phone = phone, .compact = true, .dimmed = true}, light),
            theme::Color::fromArgb(0x8C000000));
  EXPECT_EQ(veilOf(DeviceArtwork{.phone = phone}, dark), std::nullopt);  // the page's picture
}

}  // namespace
}  // namespace zelvo::artwork
