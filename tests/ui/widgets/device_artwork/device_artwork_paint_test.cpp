/*
 * Paints phone artwork, the empty-list drawing and the mock home screen onto in-memory cairo
 * surfaces and compares chosen pixels with expected colours. Most tests describe a phone, turn it
 * into a DeviceArtwork and pass it to the fixture's draw(), which sets the palette, waits for the
 * picture to decode, paints at a fixed offset and saves a PNG. Decoding finishes through the main
 * loop, so a test that paints for itself has to run the loop before it can expect the new picture.
 * Palette and reduced motion are global overrides which the fixture resets after each test.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/artwork/artwork_look.h"
#include "core/artwork/device_artwork.h"
#include "core/theme/app_colors.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "ui/runtime/motion.h"
#include "ui/widgets/device_artwork/drawn_phone.h"
#include "ui/widgets/device_artwork/empty_device_illustration.h"
#include "ui/widgets/device_artwork/mock_android_home.h"
#include "ui/theme/fonts.h"

namespace zelvo::ui {
namespace {

using artwork::ArtworkDetail;
using artwork::ArtworkTier;
using artwork::DeviceArtwork;
using models::CloudPhone;
using models::DeviceStatus;
using theme::AppPalette;
using theme::Color;

// An opaque image surface on the page colour, read back pixel by pixel and kept as a PNG to look at.
class Canvas {
 public:
  // The ground is painted fully opaque so that later translucent layers blend with a known colour
  // and reading a pixel back needs no alpha.
  Canvas(int width, int height, Color ground)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {
    cairo_set_source_rgba(cr_, ground.red, ground.green, ground.blue, 1);
    cairo_paint(cr_);
  }
  // The context holds its own reference to the surface, so both have to be released for the pixels
  // to be freed.
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  cairo_t* cr() const { return cr_; }

  // Cairo must finish pending drawing before its memory is read, hence the flush. Rows are a
  // stride apart and pixels 4 bytes, each a native-endian 32-bit ARGB value. The alpha byte is
  // forced to 255, which fits the opaque ground. The point must lie inside the surface, as nothing
  // checks it.
  Color at(int x, int y) const {
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    const auto value = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
    return Color::fromArgb(value | 0xFF000000u);
  }

  void save(const std::string& name) const {
    const std::filesystem::path folder = test::screenshotFolder();
    std::filesystem::create_directories(folder);
    cairo_surface_write_to_png(surface_, (folder / (name + ".png")).c_str());
  }

  // Pixels in the box that differ from `colour` by more than `tolerance` in some channel.
  int countUnlike(int x, int y, int width, int height, Color colour, int tolerance = 12) const {
    int count = 0;
    // The right and bottom edges are exclusive: a box at x 22 with width 24 covers columns 22 to
    // 45.
    for (int j = y; j < y + height; ++j) {
      for (int i = x; i < x + width; ++i) {
        if (!near(at(i, j), colour, tolerance)) ++count;
      }
    }
    return count;
  }

  // Channels are rounded to bytes before they are compared, so the tolerance counts steps of 255:
  // 0.5 becomes 128, and with tolerance 6 anything from 122 to 134 matches. Alpha is left out.
  static bool near(Color a, Color b, int tolerance) {
    const auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    return std::abs(byte(a.red) - byte(b.red)) <= tolerance && std::abs(byte(a.green) - byte(b.green)) <= tolerance &&
           std::abs(byte(a.blue) - byte(b.blue)) <= tolerance;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

::testing::AssertionResult looksLike(Color actual, Color expected, int tolerance = 6) {
  // Returning an AssertionResult instead of a bool lets a failed EXPECT_TRUE print both colours.
  // The text takes 27 characters at most, well within the buffer.
  if (Canvas::near(actual, expected, tolerance)) return ::testing::AssertionSuccess();
  char text[64];
  std::snprintf(text, sizeof text, "%08X, expected %08X", actual.argb(), expected.argb());
  return ::testing::AssertionFailure() << text;
}

// Takes the lower layer first, the reverse of sourceOver, so nested calls read from the bottom up.
Color over(Color below, Color top) { return theme::sourceOver(top, below); }

// A solid picture of `width` by `height` as PNG bytes.
models::PictureBytes png(int width, int height, Color colour) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* data, unsigned int length) {
        // Cairo hands over the PNG in several pieces, so each is appended. The lambda must capture
        // nothing to convert to a C callback, which is why the vector travels through the void
        // pointer.
        auto* sink = static_cast<std::vector<std::uint8_t>*>(out);
        sink->insert(sink->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      bytes.get());
  cairo_surface_destroy(surface);
  return bytes;
}

// Three clearly different channels (192, 128, 64), so a swapped channel order or a missing veil
// shows up in a probe.
const Color kPictureColour = Color::fromArgb(0xFFC08040);

// Shared setup for the painted tests. Motion is held still so that frames are repeatable, and the
// picture cache belongs to the fixture, so it outlives the DrawnPhone objects that tests create on
// the stack.
class DrawnPhoneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerBundledFonts(); }
  void SetUp() override { overrideReducedMotion(true); }
  void TearDown() override {
    overrideReducedMotion(std::nullopt);
    theme::AppColors::setPalette(AppPalette::dark());
  }

  SystemClock clock;  // the phones' conditions are read at its time

  // Draws the artwork once its picture is decoded, at (12, 12) on a canvas with room for the shadow.
  std::unique_ptr<Canvas> draw(const DeviceArtwork& artwork, const AppPalette& palette, const std::string& name) {
    theme::AppColors::setPalette(palette);
    DrawnPhone drawn(host_, [] {}, cache_);
    drawn.setArtwork(artwork);
    // A picture that cannot be decoded also ends the wait. Without that second condition the tests
    // with broken bytes would run until the loop gives up.
    if (artwork.hasPicture()) {
      EXPECT_TRUE(test::runLoopUntil([&] { return drawn.picture().image || drawn.picture().undecodable; }));
    }
    // Leaves 12 px to the left, right and top, and 28 px below for the shadow. A width of 96 gives
    // a canvas 120 wide.
    auto canvas = std::make_unique<Canvas>(static_cast<int>(artwork.width) + 24,
                                           static_cast<int>(std::ceil(artwork.height)) + 40, palette.bg);
    // Every point probed on a canvas from draw() therefore carries a leading 12: artwork point
    // (48, 20) is read at (60, 32).
    cairo_translate(canvas->cr(), 12, 12);
    drawn.paint(canvas->cr());
    canvas->save(name);
    return canvas;
  }

  Gtk::DrawingArea host_;
  PictureCache cache_;
};

CloudPhone phoneIn(DeviceStatus status, std::string name = "Pixel") {
  CloudPhone phone{.id = "p1", .name = std::move(name), .status = status};
  return phone;
}

TEST_F(DrawnPhoneTest, TilePictureVeiledOnlyUnderTheDarkPalette) {
  auto phone = phoneIn(DeviceStatus::online);
  phone.listPicture = png(270, 600, kPictureColour);
  const double width = 96, height = DeviceArtwork::outlineHeightFor(width);
  const auto tile = DeviceArtwork::condition(phone, width, height, clock.now());
  const int cx = 12 + 48, cy = 12 + static_cast<int>(height / 2);

  auto light = draw(tile, AppPalette::light(), "artwork_tile_light");
  EXPECT_TRUE(looksLike(light->at(cx, cy), kPictureColour));
  auto dark = draw(tile, AppPalette::dark(), "artwork_tile_dark");
  // The veil is black at 46/255, about 18 %, so the picture's red of 192 should come out near 157.
  EXPECT_TRUE(looksLike(dark->at(cx, cy), over(kPictureColour, Color::fromArgb(0x2E000000))));
  // The page's own picture has no veil under either palette.
  auto page = draw(DeviceArtwork::condition(phone, width, height, {.full = true}, clock.now()), AppPalette::dark(),
                   "artwork_page_dark");
  EXPECT_TRUE(looksLike(page->at(cx, cy), kPictureColour));
}

TEST_F(DrawnPhoneTest, MaintenancePictureUnderTheDarkVeilAndItsPlaceholderCarriesTheGear) {
  auto phone = phoneIn(DeviceStatus::maintenance);
  phone.listPicture = png(270, 600, kPictureColour);
  const double width = 132, height = DeviceArtwork::outlineHeightFor(width);
  auto veiled =
      draw(DeviceArtwork::condition(phone, width, height, clock.now()), AppPalette::light(), "artwork_maintenance");
  // The heavier maintenance veil is black at 140/255, about 55 %: red 192 drops to about 87. It is
  // expected under the light palette too, unlike the tile's veil.
  EXPECT_TRUE(looksLike(veiled->at(12 + 66, 12 + 140), over(kPictureColour, Color::fromArgb(0x8C000000))));

  // Without a picture the same phone falls back to the placeholder, which the assertion below
  // confirms before any pixel is judged.
  phone.listPicture.reset();
  for (const auto* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    SCOPED_TRACE(palette->brightness == theme::Brightness::dark ? "dark" : "light");
    const auto artwork = DeviceArtwork::condition(phone, width, height, clock.now());
    ASSERT_TRUE(artwork.showsPlaceholder());
    auto canvas = draw(artwork, *palette,
                       palette->brightness == theme::Brightness::dark ? "artwork_maintenance_placeholder_dark"
                                                                     : "artwork_maintenance_placeholder_light");
    const auto glass = artwork::ArtworkGlass::of(palette->brightness);
    EXPECT_TRUE(looksLike(canvas->at(12 + 8, 12 + 30), glass.base));
    // The column is centred: the disc above the middle, the gear below it, both in ink.
    const int middle = 12 + static_cast<int>(height / 2);
    const int disc = static_cast<int>(artwork::placeholderDisc(width));
    // Both boxes are centred on x 66, half of the 132 px width: 40 to 92 for the disc and 50 to 82
    // for the gear. The counts are lower bounds, so the exact shape may change without breaking
    // the test.
    EXPECT_GT(canvas->countUnlike(12 + 40, middle - disc, 52, disc, glass.base), 40);
    EXPECT_GT(canvas->countUnlike(12 + 50, middle + 8, 32, 28, glass.base), 30);
    // A control area at the left, clear of the column, must be bare glass. It shows that the
    // counts above come from the drawing and not from a wrong base colour.
    EXPECT_EQ(canvas->countUnlike(12 + 10, 12 + 12, 24, 60, glass.base), 0);
  }
}

TEST_F(DrawnPhoneTest, ExpiredPhoneOnItsPageShowsDarkGlassWithoutVeilOrClock) {
  const auto artwork =
      DeviceArtwork::condition(phoneIn(DeviceStatus::expired), 150, DeviceArtwork::outlineHeightFor(150),
                               {.full = true, .placeholder = false}, clock.now());
  auto canvas = draw(artwork, AppPalette::dark(), "artwork_expired_page");
  const auto frame = artwork::frameGeometry(ArtworkTier::standard, 150, artwork.height);
  // The glass runs from its lightest at the top-left corner to its darkest at the bottom-right, unveiled.
  const int left = 12 + static_cast<int>(frame.screenX) + 8, top = 12 + static_cast<int>(frame.screenY) + 8;
  EXPECT_TRUE(looksLike(canvas->at(left, top), Color::fromArgb(0xFF262A29), 3));
  // Pixel columns run to width − 1, so subtracting 9 lands 8 px inside the right edge, mirroring
  // the 8 px taken at the top left.
  const int right = 12 + static_cast<int>(frame.screenX + frame.screenWidth) - 9;
  const int bottom = 12 + static_cast<int>(frame.screenY + frame.screenHeight) - 9;
  EXPECT_TRUE(looksLike(canvas->at(right, bottom), Color::fromArgb(0xFF181B1A), 3));
  // Nothing stands out of the glass where a clock would be.
  EXPECT_EQ(canvas->countUnlike(left, top + 16, 120, 30, Color::fromArgb(0xFF212524), 10), 0);
}

TEST_F(DrawnPhoneTest, WaveShowsItsPercentFromWidthForty) {
  for (const auto* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    const bool dark = palette->brightness == theme::Brightness::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    DeviceArtwork withPercent{.width = 96, .height = 168, .detail = ArtworkDetail::provisioning, .fillPercent = 50,
                              .working = true};
    auto canvas = draw(withPercent, *palette, dark ? "artwork_wave_dark" : "artwork_wave_light");
    const auto look = artwork::waveLookOf(palette->brightness);
    // Above the water the glass; low in the water both waves over it.
    EXPECT_TRUE(looksLike(canvas->at(12 + 48, 12 + 20), look.glass, 2));
    const auto front = artwork::waveShade(look, artwork::kFrontWave);
    const auto back = artwork::waveShade(look, artwork::kBackWave);
    // The order matters with translucent layers: glass first, then the back wave, then the front
    // one. At 50 % the water starts about half way down the 168 px height, so y 162 lies deep in
    // it and y 20 well above.
    const Color water = over(over(look.glass, back.bottom), front.bottom);
    EXPECT_TRUE(looksLike(canvas->at(12 + 10, 12 + 162), water, 8));
    // The percent in its colour at the middle.
    const Color ink = dark ? artwork::kPercentOnDark : palette->textPrimary;
    int inked = 0;
    // A box of 36 by 20 px around the centre (48, 84). The wide tolerance of 40 also counts partly
    // blended edge pixels of the digits.
    for (int y = 12 + 74; y < 12 + 94; ++y) {
      for (int x = 12 + 30; x < 12 + 66; ++x) inked += Canvas::near(canvas->at(x, y), ink, 40) ? 1 : 0;
    }
    EXPECT_GT(inked, 25);

    // Only the number goes, the working state stays. The same box must now hold no ink at all,
    // which proves that the pixels counted before were the digits.
    withPercent.fillPercent.reset();
    auto plain = draw(withPercent, *palette, dark ? "artwork_wave_plain_dark" : "artwork_wave_plain_light");
    inked = 0;
    for (int y = 12 + 74; y < 12 + 94; ++y) {
      for (int x = 12 + 30; x < 12 + 66; ++x) inked += Canvas::near(plain->at(x, y), ink, 40) ? 1 : 0;
    }
    EXPECT_EQ(inked, 0);
  }
}

TEST_F(DrawnPhoneTest, OnlyTheFlagshipCastsAShadow) {
  for (const auto tier : {ArtworkTier::standard, ArtworkTier::flagship}) {
    const bool flagship = tier == ArtworkTier::flagship;
    SCOPED_TRACE(flagship ? "flagship" : "standard");
    const DeviceArtwork artwork{.width = 96, .height = 168, .detail = ArtworkDetail::clockAndDots, .tier = tier};
    auto canvas = draw(artwork, AppPalette::light(), flagship ? "artwork_flagship" : "artwork_standard");
    const Color page = AppPalette::light().bg;
    // Just below the body's middle: the shadow falls 10 down and blurs out.
    const auto below = canvas->at(12 + 48, 12 + 168 + 6);
    if (flagship) {
      EXPECT_LT(below.red, page.red - 0.05);
    } else {
      EXPECT_TRUE(looksLike(below, page, 1));
    }
  }
}

TEST_F(DrawnPhoneTest, BytesThatAreNoPictureShowTheFallbackGlassUnderTheVeilRules) {
  auto phone = phoneIn(DeviceStatus::online);
  const std::string junk = "this is not a picture at all";
  phone.listPicture = std::make_shared<const std::vector<std::uint8_t>>(junk.begin(), junk.end());
  const double width = 96, height = DeviceArtwork::outlineHeightFor(width);
  const auto artwork = DeviceArtwork::condition(phone, width, height, clock.now());
  // The artwork still chooses the picture screen because bytes are present; that they do not
  // decode is learned only later by the DrawnPhone, which then paints the fallback glass.
  ASSERT_EQ(artwork.screen(), artwork::ArtworkScreen::picture);
  auto light = draw(artwork, AppPalette::light(), "artwork_fallback_light");
  // The glass's middle stop lies a little past the centre (0.55 of the way down).
  const int y55 = 12 + static_cast<int>(height * 0.55);
  EXPECT_TRUE(looksLike(light->at(12 + 48, y55), Color::fromArgb(0xFF1A2422), 3));
  auto dark = draw(artwork, AppPalette::dark(), "artwork_fallback_dark");
  EXPECT_TRUE(looksLike(dark->at(12 + 48, y55), over(Color::fromArgb(0xFF1A2422), Color::fromArgb(0x2E000000)), 3));

  // A PNG header that lies about its content decodes to nothing, with the same result.
  auto broken = png(40, 80, kPictureColour);
  // 40 bytes keep the PNG signature (8) and the complete header chunk (25), so the size of 40 by
  // 80 can still be read, but no pixel data follows.
  auto truncated = std::make_shared<std::vector<std::uint8_t>>(broken->begin(), broken->begin() + 40);
  phone.listPicture = truncated;
  auto cut =
      draw(DeviceArtwork::condition(phone, width, height, clock.now()), AppPalette::light(), "artwork_fallback_cut");
  EXPECT_TRUE(looksLike(cut->at(12 + 48, y55), Color::fromArgb(0xFF1A2422), 3));
}

TEST_F(DrawnPhoneTest, ANewPictureReplacesTheOldOnlyOnceDecoded) {
  theme::AppColors::setPalette(AppPalette::light());
  auto phone = phoneIn(DeviceStatus::online);
  phone.listPicture = png(270, 600, kPictureColour);
  const double width = 96, height = DeviceArtwork::outlineHeightFor(width);
  // Kept across both pictures, unlike in draw(), which makes a new DrawnPhone for each call and so
  // would have no old picture to hold on to.
  DrawnPhone drawn(host_, [] {}, cache_);
  drawn.setArtwork(DeviceArtwork::condition(phone, width, height, {.full = true}, clock.now()));
  ASSERT_TRUE(test::runLoopUntil([&] { return static_cast<bool>(drawn.picture().image); }));

  const Color next = Color::fromArgb(0xFF3060C0);
  phone.listPicture = png(270, 600, next);
  drawn.setArtwork(DeviceArtwork::condition(phone, width, height, {.full = true}, clock.now()));
  // Paints a fresh white canvas on each call with no 12 px offset, so the middle is at x 48. A
  // blank frame would read as white and fail.
  const auto centre = [&] {
    Canvas canvas(static_cast<int>(width), static_cast<int>(height), Color::fromArgb(0xFFFFFFFF));
    drawn.paint(canvas.cr());
    return canvas.at(48, static_cast<int>(height / 2));
  };
  EXPECT_TRUE(looksLike(centre(), kPictureColour));  // still the old one, never a blank frame
  // Repaints on each check while the loop runs, and passes once the new colour appears. The check
  // above ran before the loop did, so the second decode could not have been delivered yet.
  ASSERT_TRUE(test::runLoopUntil([&] { return Canvas::near(centre(), next, 6); }));
}

TEST_F(DrawnPhoneTest, CacheStaysUnderItsLimitWhileManyPhonesAreDrawnInTurn) {
  // Each picture decodes to 540 by 1080, under 2.4 MB: the cache holds three or four of them.
  PictureCache small(8u << 20);
  std::size_t most = 0, cost = 0;
  for (int i = 0; i < 24; ++i) {
    auto phone = phoneIn(DeviceStatus::online, "Phone " + std::to_string(i));
    // A different colour for each phone makes the bytes differ, so no phone can reuse another's
    // cached picture and 24 decodes are expected.
    phone.listPicture = png(100, 200, Color::fromArgb(0xFF000000u | static_cast<std::uint32_t>(i * 9000)));
    DrawnPhone drawn(host_, [] {}, small);
    drawn.setArtwork(DeviceArtwork::condition(phone, 96, 200, clock.now()));
    ASSERT_TRUE(test::runLoopUntil([&] { return static_cast<bool>(drawn.picture().image); }));
    EXPECT_EQ(drawn.picture().image->get_width(), PictureCache::kDecodeWidth);
    // The decode width is fixed and the height follows the picture's shape: 100 by 200 scaled 5.4
    // times gives 540 by 1080.
    EXPECT_EQ(drawn.picture().image->get_height(), 1080);
    cost = static_cast<std::size_t>(drawn.picture().image->get_rowstride()) * 1080;
    EXPECT_LE(small.bytesHeld(), small.limit());
    most = std::max(most, small.entries());
  }
  EXPECT_EQ(small.decodesStarted(), 24u);
  // The cache must fill up as far as whole pictures allow, not merely stay below the limit. With 3
  // bytes per pixel a picture costs 1620 × 1080 = 1,749,600 bytes, and 8,388,608 divided by that
  // gives 4 entries; with 4 bytes per pixel it would be 3.
  EXPECT_EQ(most, small.limit() / cost);
  // The same bytes in another buffer are found without a second decode.
  auto again = png(100, 200, Color::fromArgb(0xFF000000u | 23u * 9000u));
  // Rebuilds the last phone's picture (i = 23). It must be the last one, since earlier pictures
  // have been pushed out, and a hit shows that the lookup goes by content rather than by buffer
  // address.
  EXPECT_TRUE(small.find(again).has_value());
}

TEST_F(DrawnPhoneTest, StillFramesWhenMotionIsOff) {
  const DeviceArtwork screens[] = {
      {.detail = ArtworkDetail::off, .restarting = true},
      {.detail = ArtworkDetail::off, .starting = true},
      {.detail = ArtworkDetail::provisioning, .fillPercent = 30, .working = true},
      {.detail = ArtworkDetail::provisioning},
      {.detail = ArtworkDetail::provisioning, .fillPercent = 30},
  };
  for (const bool reduced : {true, false}) {
    overrideReducedMotion(reduced);
    for (const auto& artwork : screens) {
      SCOPED_TRACE(static_cast<int>(artwork.screen()));
      DrawnPhone drawn(host_, [] {}, cache_);
      drawn.setArtwork(artwork);
      // The filling screen is expected to report no animation in either mode. The other screens
      // animate exactly when motion is allowed.
      const bool repeats = artwork.screen() != artwork::ArtworkScreen::filling;
      EXPECT_EQ(drawn.isAnimating(), !reduced && repeats);
    }
  }
  // The loop ends with motion allowed, so it has to be switched off again before still frames are
  // painted.
  overrideReducedMotion(true);
  // The still frames: eyes open, the spinner's 30 % arc, the wave at phase 0.25, the sweep's bare ground.
  DeviceArtwork sweep{.detail = ArtworkDetail::provisioning};
  auto canvas = draw(sweep, AppPalette::dark(), "artwork_sweep_still");
  EXPECT_EQ(canvas->countUnlike(12 + 8, 12 + 8, 80, 150, artwork::kFillingGround, 1), 0);
  auto robot = draw({.detail = ArtworkDetail::off, .restarting = true}, AppPalette::dark(), "artwork_robot_still");
  // An open eye shows the black behind the head.
  const double side = artwork::robotSide(96), unit = side / 24;
  // Centres the robot inside a 2.6 px border on each side, leaving 90.8 by 162.8 px, then lifts it
  // by 2.2 of its 24 units. The eye and face points below are given in those same units.
  const double left = 12 + 2.6 + (96 - 5.2 - side) / 2, top = 12 + 2.6 + (168 - 5.2 - side) / 2 - 2.2 * unit;
  EXPECT_TRUE(looksLike(robot->at(static_cast<int>(left + 8.2 * unit), static_cast<int>(top + 15.6 * unit)),
                        Color::fromArgb(0xFF000000), 4));
  EXPECT_TRUE(looksLike(robot->at(static_cast<int>(left + 12 * unit), static_cast<int>(top + 13 * unit)),
                        artwork::kRobotColor, 4));
  // No pixel is probed here; the call only saves the spinner's frame for viewing.
  draw({.detail = ArtworkDetail::off, .starting = true}, AppPalette::light(), "artwork_spinner_still");
}

TEST_F(DrawnPhoneTest, EmptyListDrawingFollowsThePalette) {
  for (const auto* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    const bool dark = palette->brightness == theme::Brightness::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    Canvas canvas(170, 190, palette->bg);
    // Matches the 10 added to each probe below. The drawing takes its palette as an argument, so
    // the global one is not touched.
    cairo_translate(canvas.cr(), 10, 10);
    EmptyDeviceIllustration::paint(canvas.cr(), *palette);
    canvas.save(dark ? "empty_list_dark" : "empty_list_light");
    // The front phone's face, the glyph's dot at its centre, a ghost's edge peeking out on either side.
    EXPECT_TRUE(looksLike(canvas.at(10 + 75, 10 + 130), palette->surface3, 2));
    EXPECT_TRUE(looksLike(canvas.at(10 + 75, 10 + 86), palette->accent, 6));
    EXPECT_TRUE(looksLike(canvas.at(10 + 20, 10 + 100), palette->surface1, 2));
    EXPECT_TRUE(looksLike(canvas.at(10 + 130, 10 + 100), palette->surface1, 2));
    // Near the top above the phones the page must show through, so the drawing may not paint a
    // background of its own.
    EXPECT_TRUE(looksLike(canvas.at(10 + 75, 10 + 2), palette->bg, 1));
  }
}

TEST_F(DrawnPhoneTest, HomeScreenLooksTheSameUnderBothPalettes) {
  std::vector<Color> seen[2];
  int index = 0;
  for (const auto* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    theme::AppColors::setPalette(*palette);
    Canvas canvas(300, 640, palette->bg);
    MockAndroidHome::paint(canvas.cr(), 300, 640, "21:42", "Thursday, August 13");
    canvas.save(index == 0 ? "home_screen_dark" : "home_screen_light");
    // Spread over the top edge, an icon row, the lower end and the left edge. The same four points
    // are recorded for each palette, in the same order, for the comparison at the end.
    for (const auto& [x, y] : {std::pair{150, 4}, std::pair{40, 230}, std::pair{150, 600}, std::pair{5, 400}}) {
      seen[index].push_back(canvas.at(x, y));
    }
    // An app icon: white at 16 % over the wallpaper; the dock's icon at 20 % over the dock.
    const Color cell = canvas.at(20 + 10, 210 + 20);
    // 50 px below the icon probe in the same column, so the two differ by the icon's white and
    // little of the wallpaper's change.
    const Color ground = canvas.at(20 + 10, 210 + 70);
    EXPECT_GT(cell.red, ground.red + 0.1);
    // The large clock stands out in white.
    int white = 0;
    for (int y = 84; y < 138; ++y) {
      for (int x = 60; x < 240; ++x) white += Canvas::near(canvas.at(x, y), Color::fromArgb(0xFFFFFFFF), 30);
    }
    EXPECT_GT(white, 300);
    ++index;
  }
  // Exact equality, although the two canvases start from different page colours. It holds only if
  // the home screen covers its ground completely at these points and takes no colour from the
  // current palette.
  EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
}  // namespace zelvo::ui
