#include "ui/widgets/renewal_ring.h"

#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include <cmath>

#include "support/ui/gtk_test.h"
#include "support/ui/surface_pixel.h"

namespace zelvo::ui {
namespace {

constexpr theme::Color kTone = theme::Color::fromArgb(0xFFE5484D);
constexpr theme::Color kTrack = theme::Color::fromArgb(0xFF3A7BFF);
constexpr theme::Color kNoTrack = theme::Color::fromArgb(0x00000000);
constexpr int kSide = 52;  // as the countdown ring draws it

using Pixel = test::SurfacePixel;

// One painted ring on a transparent image surface.
class RingCanvas {
 public:
  explicit RingCanvas(const RingPainter& painter)
      : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kSide, kSide)) {
    painter.paint(Cairo::Context::create(surface_), kSide, kSide);
    surface_->flush();
  }

  // The pixel on the ring's middle line at `angle` radians clockwise from twelve o'clock.
  Pixel onRing(double angle) const {
    const double radius = kSide / 2.0 - 2;
    const int x = static_cast<int>(std::floor(kSide / 2.0 + radius * std::sin(angle)));
    const int y = static_cast<int>(std::floor(kSide / 2.0 - radius * std::cos(angle)));
    return test::surfacePixel(surface_, x, y);
  }

  void save(const std::string& name) const {
    surface_->write_to_png((test::screenshotFolder() / (name + ".png")).string());
  }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
};

constexpr double kPi = 3.14159265358979323846;

TEST(RingPainter, NoProgressDrawsOnlyTheTrack) {
  const RingCanvas ring(RingPainter{.progress = 0, .color = kTone, .trackColor = kTrack});
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE(step);
    const Pixel p = ring.onRing(step * kPi / 6);
    EXPECT_EQ(p.a, 255);
    EXPECT_EQ(p.r, 0x3A);
    EXPECT_EQ(p.b, 0xFF);
  }
}

TEST(RingPainter, FullProgressCoversTheWholeTrack) {
  const RingCanvas ring(RingPainter{.progress = 1, .color = kTone, .trackColor = kTrack});
  ring.save("renewal-ring-full");
  for (int step = 0; step < 24; ++step) {
    SCOPED_TRACE(step);
    const Pixel p = ring.onRing(step * kPi / 12);
    // At least the start's 45 % of the tone over the track, nowhere the bare track.
    EXPECT_GE(p.r, static_cast<int>(0.45 * 0xE5 + 0.55 * 0x3A) - 2);
    EXPECT_EQ(p.a, 255);
  }
  // Just before the end the tone is full; just after the start it is still pale.
  EXPECT_GE(ring.onRing(2 * kPi - 0.2).r, 0xD8);
  EXPECT_LE(ring.onRing(0.25).r, 0xB0);
}

TEST(RingPainter, TheArcFadesInFromItsStartAndStopsAtItsEnd) {
  const RingCanvas ring(RingPainter{.progress = 0.5, .color = kTone, .trackColor = kNoTrack});
  ring.save("renewal-ring-half");
  const int start = ring.onRing(0.3).a;
  const int middle = ring.onRing(kPi / 2).a;
  const int end = ring.onRing(kPi - 0.3).a;
  EXPECT_NEAR(start, 0.45 * 255 + 0.55 * 255 * 0.3 / kPi, 10);
  EXPECT_LT(start, middle - 40);
  EXPECT_LT(middle, end - 40);
  EXPECT_GE(end, 235);
  // The round cap before the start keeps the start's shade; nothing past the end's cap.
  EXPECT_NEAR(ring.onRing(-0.04).a, 0.45 * 255, 15);
  EXPECT_EQ(ring.onRing(kPi + 0.3).a, 0);
  EXPECT_EQ(ring.onRing(3 * kPi / 2).a, 0);
}

TEST(RingPainter, RepaintsWhenProgressOrEitherColourChanges) {
  const RingPainter base{.progress = 0.4, .color = kTone, .trackColor = kTrack};
  EXPECT_FALSE(base.shouldRepaint(base));
  RingPainter moved = base;
  moved.progress = 0.41;
  RingPainter toned = base;
  toned.color = kTrack;
  RingPainter tracked = base;
  tracked.trackColor = kTone;
  for (const RingPainter& changed : {moved, toned, tracked}) EXPECT_TRUE(changed.shouldRepaint(base));
}

}  // namespace
}  // namespace zelvo::ui
