/*
 * Checks the two checkout text styles against the general text styles they follow, so a change to
 * the body or data style shows up here too.
 */
#include "core/theme/checkout_text.h"

#include <gtest/gtest.h>

#include "core/theme/app_text.h"

namespace zelvo::theme {
namespace {

TEST(CheckoutText, OrderLinesAreSemiBoldSansFivePixelsTallerThanTheSize) {
  // No given size stands for the default of 15. The line is always 5 more than the size, so the
  // height factor differs per size: 12.5 gives 17.5, a factor of 1.4.
  const std::pair<std::optional<double>, double> cases[] = {{std::nullopt, 15}, {16, 16}, {12.5, 12.5}};
  for (const auto& [given, size] : cases) {
    SCOPED_TRACE(size);
    const TextStyle style = given ? orderLineStyle(*given) : orderLineStyle();
    EXPECT_EQ(style.family, AppText::body().family);
    EXPECT_EQ(style.weight, 600);
    EXPECT_EQ(style.size, size);
    EXPECT_DOUBLE_EQ(style.lineHeight(), size + 5);
    EXPECT_EQ(style.variation("wght"), 600);
  }
}

TEST(CheckoutText, DisplayFiguresAreTheDataStyleWithTheOpticalSizeOfTheirSize) {
  for (double size : {15.0, 22.0}) {
    SCOPED_TRACE(size);
    const TextStyle style = displayFigure(size);
    const TextStyle data = AppText::dataL();
    EXPECT_EQ(style.family, data.family);
    EXPECT_EQ(style.size, size);
    EXPECT_EQ(style.weight, 600);
    EXPECT_EQ(style.variation("wght"), 600);
    // The optical size must follow the requested size, not stay at that of the data style.
    EXPECT_EQ(style.variation("opsz"), size);
    EXPECT_TRUE(style.hasFeature("tnum"));
    EXPECT_EQ(style.letterSpacing, data.letterSpacing);
    // The factor is compared, not the line height, which grows with the size.
    EXPECT_DOUBLE_EQ(style.height, data.height);
    EXPECT_EQ(style.color, data.color);
  }
}

}  // namespace
}  // namespace zelvo::theme
