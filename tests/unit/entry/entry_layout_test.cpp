/*
 * Checks which entry layout a width gets and what going back does in the split one.
 */
#include "core/entry/entry_layout.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// At 1080 the halves show whether or not the slides were seen; one less, and that flag decides.
TEST(EntryLayout, ByWidthAndWhetherTheSlidesWereSeen) {
  EXPECT_EQ(entryLayoutFor(1080, false), EntryLayout::split);
  EXPECT_EQ(entryLayoutFor(1080, true), EntryLayout::split);
  EXPECT_EQ(entryLayoutFor(1079, true), EntryLayout::signIn);
  EXPECT_EQ(entryLayoutFor(1079, false), EntryLayout::welcome);
  EXPECT_EQ(entryLayoutFor(420, false), EntryLayout::welcome);
}

// The inner half goes first.
TEST(EntryLayout, BackInTheHalves) {
  EXPECT_EQ(splitBackFor(true, true), SplitBack::popInner);
  EXPECT_EQ(splitBackFor(true, false), SplitBack::popInner);
  EXPECT_EQ(splitBackFor(false, true), SplitBack::popOuter);
  EXPECT_EQ(splitBackFor(false, false), SplitBack::leaveApp);
}

}  // namespace
}  // namespace zelvo
