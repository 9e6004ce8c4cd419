/*
 * Checks how a window width maps to a breakpoint, plus a few fixed density values.
 */
#include "core/theme/layout_tokens.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelvo::theme {
namespace {

TEST(Breakpoint, WidthClassesAtTheirBoundaries) {
  // Lower bounds are inclusive: 899.5 is still compact and 900 is medium. NaN, which compares
  // false with any bound, must end as compact.
  const std::pair<double, Breakpoint> cases[] = {
      {0, Breakpoint::compact},
      {899.5, Breakpoint::compact},
      {900, Breakpoint::medium},
      {1239.9, Breakpoint::medium},
      {1240, Breakpoint::expanded},
      {4000, Breakpoint::expanded},
      {std::numeric_limits<double>::quiet_NaN(), Breakpoint::compact},
  };
  for (const auto& [width, expected] : cases) {
    SCOPED_TRACE(width);
    EXPECT_EQ(breakpointForWidth(width), expected);
  }
  EXPECT_EQ(toString(Breakpoint::medium), "Breakpoint.medium");
  EXPECT_EQ(Density::tapTarget, 34);
  EXPECT_EQ(Density::rowTall, 58);
}

}  // namespace
}  // namespace zelvo::theme
