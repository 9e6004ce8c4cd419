/*
 * Drives the submenu hover logic with a virtual clock, so delays pass without waiting. Hovering an
 * enabled submenu row opens it at once, a plain row starts a delayed close, and `stay` or a
 * submenu row cancels that close. The callback reports changes only, with an empty value for
 * closed.
 */
#include "core/theme/submenu_hover.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/util/virtual_clock.h"

namespace zelvo::theme {
namespace {

using std::chrono::milliseconds;

class SubmenuHoverTest : public testing::Test {
 protected:
  VirtualClock clock;
  std::vector<std::optional<int>> changes;
  // Declared last because it uses the clock and its callback writes to `changes`; members are
  // destroyed in reverse, so both outlive it.
  SubmenuHover hover{clock, [this](std::optional<int> row) { changes.push_back(row); }};
};

TEST_F(SubmenuHoverTest, OpensAtOnceAndClosesAQuarterSecondAfterAPlainRow) {
  hover.hover(2, true, true);
  EXPECT_EQ(hover.openRow(), 2);
  hover.hover(2, true, true);  // moving over the same row changes nothing
  EXPECT_EQ(changes.size(), 1u);

  hover.hover(3, false, true);
  clock.advance(milliseconds(200));
  hover.hover(4, false, true);  // further plain rows do not restart the timer
  // This makes 249 ms since the first plain row, and one more reaches 250. A timer restarted at
  // 200 would have kept the submenu open until 450.
  clock.advance(milliseconds(49));
  EXPECT_EQ(hover.openRow(), 2);
  clock.advance(milliseconds(1));
  EXPECT_EQ(hover.openRow(), std::nullopt);
  EXPECT_EQ(changes, (std::vector<std::optional<int>>{2, std::nullopt}));
}

TEST_F(SubmenuHoverTest, ReachingTheSubmenuOrItsRowAgainKeepsItOpen) {
  hover.hover(1, true, true);
  hover.hover(3, false, true);
  clock.advance(milliseconds(100));
  hover.stay();
  clock.advance(milliseconds(1000));
  EXPECT_EQ(hover.openRow(), 1);

  hover.hover(3, false, true);
  hover.hover(1, true, true);
  clock.advance(milliseconds(1000));
  EXPECT_EQ(hover.openRow(), 1);
  EXPECT_FALSE(hover.closing());
}

TEST_F(SubmenuHoverTest, AnotherSubmenuRowReplacesTheOpenOneAndADisabledOneNeverOpens) {
  hover.hover(0, true, false);
  EXPECT_EQ(hover.openRow(), std::nullopt);
  hover.hover(5, false, true);
  EXPECT_FALSE(hover.closing()) << "nothing open, nothing to close";

  hover.hover(0, true, true);
  hover.hover(1, true, true);
  EXPECT_EQ(hover.openRow(), 1);
  hover.hover(5, false, true);
  hover.hover(0, true, false);  // a disabled submenu row cancels the close but opens nothing
  clock.advance(milliseconds(500));
  EXPECT_EQ(hover.openRow(), 1);
}

TEST(SubmenuHover, TimerDiesWithTheMenu) {
  VirtualClock clock;
  int closed = 0;
  {
    SubmenuHover hover(clock, [&](std::optional<int> row) { closed += row ? 0 : 1; });
    hover.hover(0, true, true);
    // Leaves a close pending when the scope ends. Destroying the object must cancel it, or the
    // clock would later call into a dead object.
    hover.hover(1, false, true);
  }
  clock.advance(milliseconds(500));
  EXPECT_EQ(closed, 0);
}

}  // namespace
}  // namespace zelvo::theme
