#include "core/util/hover_delay.h"

#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"

namespace zelvo {
namespace {

using std::chrono::milliseconds;

// A pop-up driven by its hover timers the way the ring (150 / 120) and the info card (250 / 150) drive theirs.
class HoverDelayTest : public testing::Test {
 protected:
  void point(bool overAnchor, bool overPopup, bool mayShow = true) {
    delay.update(overAnchor || overPopup, showing, mayShow);
  }

  VirtualClock clock;
  bool showing = false;
  int shows = 0, hides = 0;
  HoverDelay delay{milliseconds(150), milliseconds(120),
                   [this] {
                     showing = true;
                     ++shows;
                   },
                   [this] {
                     showing = false;
                     ++hides;
                   },
                   [this]() -> Clock& { return clock; }};
};

TEST_F(HoverDelayTest, OpensAfterRestingAndClosesAfterLeavingBoth) {
  point(true, false);
  clock.advance(milliseconds(149));
  EXPECT_FALSE(showing);
  point(true, false);  // moving on the anchor does not restart the wait
  clock.advance(milliseconds(1));
  EXPECT_TRUE(showing);

  // Anchor to pop-up within the hide delay: stays open.
  point(false, false);
  clock.advance(milliseconds(100));
  point(false, true);
  clock.advance(milliseconds(500));
  EXPECT_TRUE(showing);
  EXPECT_EQ(hides, 0);

  point(false, false);
  clock.advance(milliseconds(119));
  EXPECT_TRUE(showing);
  clock.advance(milliseconds(1));
  EXPECT_FALSE(showing);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(hides, 1);
}

TEST_F(HoverDelayTest, LeavingBeforeTheDelayOrBeingHeldBackShowsNothing) {
  point(true, false);
  clock.advance(milliseconds(100));
  point(false, false);
  clock.advance(milliseconds(1000));
  EXPECT_EQ(shows, 0);

  point(true, false, false);
  clock.advance(milliseconds(1000));
  EXPECT_EQ(shows, 0) << "a ring closed by a press stays closed while the pointer stays";

  point(true, false);
  delay.cancel();
  clock.advance(milliseconds(1000));
  EXPECT_EQ(shows, 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zelvo
