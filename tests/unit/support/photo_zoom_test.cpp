#include "core/support/photo_zoom.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

void expectSameTransform(const PhotoTransform& got, const PhotoTransform& want) {
  EXPECT_NEAR(got.xx, want.xx, 1e-9);
  EXPECT_NEAR(got.yx, want.yx, 1e-9);
  EXPECT_NEAR(got.xy, want.xy, 1e-9);
  EXPECT_NEAR(got.yy, want.yy, 1e-9);
  EXPECT_NEAR(got.x0, want.x0, 1e-9);
  EXPECT_NEAR(got.y0, want.y0, 1e-9);
}

PhotoTransform scaledBy(double scale, double x0 = 0, double y0 = 0) { return {scale, 0, 0, scale, x0, y0}; }

TEST(PhotoToggle, ZoomsByTwoAroundTheTapUpToAScaleOf105AndBackToTheWholePictureAbove) {
  const PhotoTransform zoomedAtTap = scaledBy(2, -300, -200);  // the point (300, 200) stays where it is
  const struct {
    const char* name;
    PhotoTransform current;
    PhotoTransform target;
  } cases[] = {
      {"the whole picture", PhotoTransform::identity(), zoomedAtTap},
      {"slightly zoomed, built from the identity", scaledBy(1.03, -12, -7), zoomedAtTap},
      {"exactly 1.05", scaledBy(1.05), zoomedAtTap},
      {"pinched to 1.5", scaledBy(1.5, -40, -40), PhotoTransform::identity()},
      {"zoomed by a double tap", zoomedAtTap, PhotoTransform::identity()},
      {"larger on one axis only", PhotoTransform{1, 0, 0, 1.2, 0, 0}, PhotoTransform::identity()},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const PhotoTransform target = photoToggleTarget(one.current, 300, 200);
    expectSameTransform(target, one.target);
    if (target == zoomedAtTap) {
      // The tapped point is a fixed point of the zoom.
      EXPECT_NEAR(target.xx * 300 + target.x0, 300, 1e-9);
      EXPECT_NEAR(target.yy * 200 + target.y0, 200, 1e-9);
    }
  }
}

TEST(PhotoToggle, TweenMovesComponentWise) {
  expectSameTransform(lerp(PhotoTransform::identity(), scaledBy(2, -300, -200), 0.5), scaledBy(1.5, -150, -100));
}

TEST(PhotoFreeZoom, StaysWithinItsLimitsAndKeepsThePictureOverTheViewer) {
  // Zooming out below the whole picture stops at it.
  expectSameTransform(photoFreeZoom(PhotoTransform::identity(), 0.5, 100, 100, 800, 600), PhotoTransform::identity());
  // Zooming in stops at four times.
  const PhotoTransform far = photoFreeZoom(PhotoTransform::identity(), 10, 400, 300, 800, 600);
  EXPECT_NEAR(far.maxAxisScale(), kPhotoMaxScale, 1e-9);
  expectSameTransform(far, scaledBy(4, -1200, -900));
  // A pan cannot open an empty band at an edge.
  expectSameTransform(photoFreePan(scaledBy(2, -100, -100), 500, 500, 800, 600), scaledBy(2, 0, 0));
  expectSameTransform(photoFreePan(scaledBy(2, -100, -100), -2000, -2000, 800, 600), scaledBy(2, -800, -600));
  // At the whole picture nothing moves.
  expectSameTransform(photoFreePan(PhotoTransform::identity(), 50, -50, 800, 600), PhotoTransform::identity());
}

}  // namespace
}  // namespace zelvo
