// The picture's shape and the last screen: ratios, blankness, grab scale, turns and how often a screen is kept.

#include "core/viewer/picture_watch.h"

#include <gtest/gtest.h>
#include <png.h>

#include "core/util/scoped_connection.h"
#include "core/viewer/screen_png.h"
#include "support/main_loop.h"
#include "support/run_task.h"

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;

// Builds just enough of a PNG for its sides to be read: the signature, then width at byte 16 and
// height at byte 20. Bytes 8 to 15 stay zero, so these tests also rely on pngAspect not checking
// the chunk's length and name. The size must be at least 8 for the signature to fit.
PngBytes pwHeader(std::uint32_t width, std::uint32_t height, std::size_t size = 24) {
  PngBytes bytes(size, 0);
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::copy(std::begin(signature), std::end(signature), bytes.begin());
  // Most significant byte first, as PNG stores numbers: 2400 is 0x960 and becomes 00 00 09 60. The
  // bound on size lets a short header end in the middle of a side.
  for (int i = 0; i < 4 && 16 + i < static_cast<int>(size); ++i) bytes[16 + i] = (width >> (24 - 8 * i)) & 0xff;
  for (int i = 0; i < 4 && 20 + i < static_cast<int>(size); ++i) bytes[20 + i] = (height >> (24 - 8 * i)) & 0xff;
  return bytes;
}

TEST(PictureWatchRules, PngHeadersGiveARatioOnlyWhenWhole) {
  EXPECT_DOUBLE_EQ(*pngAspect(pwHeader(1080, 2400)), 1080.0 / 2400.0);
  // 70000 is 0x11170, so a reader of the low two bytes alone would see 4464 and answer 2232.
  EXPECT_DOUBLE_EQ(*pngAspect(pwHeader(70000, 2)), 35000.0) << "all four bytes of each side";
  // The height's last byte would be at index 23, so 23 bytes are one too few.
  EXPECT_EQ(pngAspect(pwHeader(1080, 2400, 23)), std::nullopt);
  EXPECT_EQ(pngAspect(pwHeader(0, 2400)), std::nullopt);
  EXPECT_EQ(pngAspect(pwHeader(1080, 0)), std::nullopt);
}

// A picture of 32-bit pixels, one colour, in rows padded by `padding` pixels of another.
struct Picture {
  int width, height, padding;
  // Holds width + padding pixels for each row, so the padding takes part in the row stride just as
  // in a real frame.
  std::vector<std::uint32_t> pixels;
  Picture(int width, int height, std::uint32_t colour, int padding = 0)
      : width(width), height(height), padding(padding),
        pixels(static_cast<std::size_t>(width + padding) * height, colour) {
    // The padding gets a colour of its own, so a check that strays past the width sees a second
    // colour and calls the picture not blank.
    for (int row = 0; row < height; ++row) {
      for (int pad = 0; pad < padding; ++pad) at(width + pad, row) = 0xdeadbeef;
    }
  }
  // Takes x beyond the width on purpose, which is how the constructor reaches the padding. Nothing
  // is checked, so callers keep x under width + padding and y under height.
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * (width + padding) + x]; }
  // Clipped at the right and bottom edges only; left and top must not be negative.
  void square(int left, int top, int side, std::uint32_t colour) {
    for (int y = top; y < std::min(height, top + side); ++y) {
      for (int x = left; x < std::min(width, left + side); ++x) at(x, y) = colour;
    }
  }
  // The mask picks the bits of a pixel that count in the comparison. The stride goes over in
  // bytes, hence the factor 4.
  bool blank(std::uint32_t significant = 0xffffffffu) const {
    return isBlank(reinterpret_cast<const std::uint8_t*>(pixels.data()), width, height, (width + padding) * 4,
                   significant);
  }
};

TEST(PictureWatchRules, BlanknessLooksAtAbout400PixelsSpreadOverBothSides) {
  // An empty picture is blank, and the null pointer shows that no pixel is read to find that out.
  EXPECT_TRUE(isBlank(nullptr, 0, 0, 0));
  EXPECT_TRUE(Picture(1, 1, 0xff000000).blank());
  EXPECT_TRUE(Picture(1080, 2400, 0xff000000).blank());
  EXPECT_TRUE(Picture(360, 640, 0xff000000, 8).blank()) << "the rows' padding is not looked at";

  // A ball of 40 pixels on a black phone screen is seen wherever it lies: a stride through the whole picture
  // looked at a few columns only and took such a screen for a blank one.
  for (int left = 0; left + 40 <= 360; left += 7) {
    // Steps of 7 and 13 give 46 x 47 = 2162 positions, so the ball meets the samples at many
    // offsets. If the 400 samples lie 20 by 20, they are 18 and 32 pixels apart here, both less
    // than the ball's 40.
    for (int top = 0; top + 40 <= 640; top += 13) {
      Picture ball(360, 640, 0xff000000, 4);
      ball.square(left, top, 40, 0xffffffff);
      ASSERT_FALSE(ball.blank()) << "a ball at " << left << "," << top;
    }
  }
  Picture speck(1080, 2400, 0xff000000);
  speck.square(1, 1, 1, 0xffffffff);
  EXPECT_TRUE(speck.blank()) << "pixels between the samples are not looked at";
  // The odd pixel is the last of three, so sampling that stopped short of the end would miss it.
  Picture few(3, 1, 1);
  few.at(2, 0) = 2;
  EXPECT_FALSE(few.blank()) << "a small picture is looked at whole";

  // A video frame's padding byte may differ from pixel to pixel without making the picture any less black.
  Picture frame(1080, 2400, 0xff000000);
  // Only the top byte differs from the rest of the frame, so the picture is blank or not depending
  // on the mask alone.
  frame.square(0, 0, 540, 0x00000000);
  EXPECT_FALSE(frame.blank());
  EXPECT_TRUE(frame.blank(0x00ffffff));
  // This difference lies in the lowest byte, inside the mask, so black with a trace of colour is
  // no longer blank.
  frame.square(540, 1200, 540, 0x00000001);
  EXPECT_FALSE(frame.blank(0x00ffffff));
}

TEST(PictureWatchRules, TheScreenPngHoldsTheOpaquePixelsOfPaddedRows) {
  // Three by two xRGB pixels in rows padded to 16 bytes; the padding and the top byte never reach the picture.
  const std::uint32_t rows[2][4] = {{0xff102030, 0x00405060, 0xff708090, 0xdeadbeef},
                                    {0x12a0b0c0, 0xffd0e0f0, 0xff000000, 0xdeadbeef}};
  // The stride of 16 bytes is four pixels of 4 bytes, of which three belong to the picture.
  const PngBytes png = encodeScreenPng(reinterpret_cast<const std::uint8_t*>(rows), 3, 2, 16);
  ASSERT_EQ(pngAspect(png), 1.5);
  png_image image{};
  // libpng refuses to read into an image whose version is not set.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "opaque: no alpha channel";
  // After the header is read, format says what the file holds; setting it asks for the output
  // layout. It has to be set before PNG_IMAGE_SIZE, which computes the buffer from it: 3 x 2 x 3 =
  // 18 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  const std::vector<std::uint8_t> expected = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90,
                                              0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x00, 0x00, 0x00};
  EXPECT_EQ(read, expected);

  EXPECT_TRUE(encodeScreenPng(nullptr, 3, 2, 16).empty());
  EXPECT_TRUE(encodeScreenPng(reinterpret_cast<const std::uint8_t*>(rows), 0, 2, 16).empty());
  // Five pixels need 20 bytes and a row has 16, so encoding would read past the row.
  EXPECT_TRUE(encodeScreenPng(reinterpret_cast<const std::uint8_t*>(rows), 5, 2, 16).empty()) << "rows too short";
}

TEST(PictureWatchRules, RatiosScalesAndTurns) {
  EXPECT_DOUBLE_EQ(rendererRatio(1080, 2400, 90), 2400.0 / 1080.0);
  EXPECT_DOUBLE_EQ(rendererRatio(1080, 2400, 270), 2400.0 / 1080.0);
  EXPECT_DOUBLE_EQ(rendererRatio(1080, 2400, 180), 1080.0 / 2400.0);
  // The picture's height over the view's: 2400 / 800 = 3. The next two meet the limits: 2400 / 200
  // = 12 is cut to 4, and 640 / 2000 = 0.32 is raised to 0.5. With no picture size the last
  // argument is the scale.
  EXPECT_DOUBLE_EQ(grabScale(std::pair{1080, 2400}, 800, 1), 3.0);
  EXPECT_DOUBLE_EQ(grabScale(std::pair{1080, 2400}, 200, 1), 4.0);
  EXPECT_DOUBLE_EQ(grabScale(std::pair{360, 640}, 2000, 1), 0.5);
  EXPECT_DOUBLE_EQ(grabScale(std::nullopt, 800, 2), 2.0);
  struct Case {
    double ratio;
    bool inAuto, userLeft, preference;
    int turns;
    TurnAction action;
  };
  // The first row enters fullscreen, and each of the four "none" rows at 2.2 changes one input of
  // it. An even number of turns still enters, an odd one does not. A square picture neither enters
  // nor leaves.
  const Case cases[] = {
      {2.2, false, false, true, 0, TurnAction::enterAutoFullscreen},
      {2.2, false, false, true, 2, TurnAction::enterAutoFullscreen},
      {2.2, false, false, true, 1, TurnAction::none},
      {2.2, false, true, true, 0, TurnAction::none},
      {2.2, false, false, false, 0, TurnAction::none},
      {2.2, true, false, true, 0, TurnAction::none},
      {0.45, true, false, true, 0, TurnAction::leaveAutoFullscreen},
      {0.45, false, false, true, 0, TurnAction::none},
      {1.0, true, false, true, 0, TurnAction::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ratio << " auto " << c.inAuto << " left " << c.userLeft << " turns " << c.turns);
    EXPECT_EQ(turnAction(c.ratio, c.inAuto, c.userLeft, c.preference, c.turns), c.action);
  }
}

class PictureWatchKeeping : public ::testing::Test {
 protected:
  PictureWatchKeeping() {
    // The source of pictures is in place before start(). It answers nullopt until a test sets
    // still.
    watch.still = [this] { return still; };
    watch.start();
  }
  test::VirtualTime time;
  std::vector<double> kept;
  std::optional<PngBytes> still;
  std::vector<double> settled;
  // Stands after the clock and the vectors its callbacks write to, and before the connection that
  // listens to its signal, so destruction undoes them in a workable order.
  PictureWatch watch{[this](const PngBytes&, double aspect) { kept.push_back(aspect); }, time.clock};
  ScopedConnection settle = watch.turnSettled.listen([this](double ratio) { settled.push_back(ratio); });
};

// The keep is counted from the size change, not from the settling. The first turn comes at 0,
// settles at 1 s and is kept at 2 s; the later one comes at 4 s, settles at 4.3 s and is kept at 6
// s, only 4 s after the first keep.
TEST_F(PictureWatchKeeping, TurnsSettleAfterASecondThen300MsAndKeepTheScreen2SecondsLater) {
  still = pwHeader(90, 160);
  watch.rendererSize(1080, 2400, 90);
  time.clock.advance(999ms);
  EXPECT_TRUE(settled.empty());
  time.clock.advance(1ms);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_DOUBLE_EQ(settled[0], 2400.0 / 1080.0);
  time.clock.advance(1s);
  ASSERT_EQ(kept.size(), 1u) << "forced 2 s after the turn";

  watch.rendererSize(2400, 1080, 0);  // the same ratio
  // 2401 / 1080 differs from the settled ratio by 1 / 1080, about 0.0009, so it starts no turn.
  watch.rendererSize(2401, 1080, 0);  // a change under 0.001
  time.clock.advance(2s);
  EXPECT_EQ(settled.size(), 1u);
  EXPECT_EQ(kept.size(), 1u);

  watch.rendererSize(1080, 2400, 0);
  time.clock.advance(300ms);
  EXPECT_EQ(settled.size(), 2u) << "a later turn settles after 300 ms";
  time.clock.advance(1700ms);
  EXPECT_EQ(kept.size(), 2u) << "forced: within 5 s of the last one";

  watch.newAttempt();
  watch.rendererSize(1080, 2400, 90);
  time.clock.advance(300ms);
  EXPECT_EQ(settled.size(), 2u) << "a new attempt waits its full second again";
  time.clock.advance(700ms);
  EXPECT_EQ(settled.size(), 3u);
}

TEST_F(PictureWatchKeeping, UnforcedKeepingRunsAtMostOncePer5SecondsAndNeedsARatioAndAPicture) {
  test::runTask(watch.keepLastScreen());
  EXPECT_TRUE(kept.empty()) << "no ratio yet";
  // A still gives the watch its ratio through the PNG header but is not itself the picture to
  // keep; that comes from the still callback.
  watch.stillArrived(pwHeader(90, 160));
  ASSERT_TRUE(watch.aspect());
  test::runTask(watch.keepLastScreen());
  EXPECT_TRUE(kept.empty()) << "no picture: the grab gives none, a blank video is not kept";
  // The attempt without a picture did not use up the 5 s: the clock has not moved since, and the
  // next call keeps.
  still = pwHeader(90, 160);
  test::runTask(watch.keepLastScreen());
  test::runTask(watch.keepLastScreen());
  EXPECT_EQ(kept.size(), 1u) << "hiding twice within 5 s keeps once";
  time.clock.advance(4s);
  test::runTask(watch.keepLastScreen());
  EXPECT_EQ(kept.size(), 1u);
  test::runTask(watch.keepLastScreen(true));
  EXPECT_EQ(kept.size(), 2u) << "forced";
  time.clock.advance(15s);
  // The periodic keep falls due while the clock advances, but its task needs turns of the main
  // loop to finish.
  test::runLoopFor(10ms);
  EXPECT_EQ(kept.size(), 3u) << "every 15 s";
  EXPECT_FALSE(watch.keeping());
}

}  // namespace
}  // namespace zelvo::viewer
