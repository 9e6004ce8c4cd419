/*
 * Pins the version comparison that decides whether one dotted version is below another, including
 * text that is no version at all.
 */
#include "core/desktop/app_version.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(AppVersionTest, IsBelowComparesDottedNumbers) {
  struct Case {
    const char* other;
    bool below;
  };
  const Case cases[] = {
      {"1.13.40", true},
      {"1.14", true},
      {"2", true},
      {" 1.13.40 ", true},
      {"1.13.39", false},
      {"1.13.39.0", false},
      {"1.13.39.1", true},
      {"1.13", false},
      {"1.13.39-beta", false},
      {"1.13.40-beta", true},
      {"1.013.039", false},
      {"1.13.x", false},
      {"v2", false},
      {"", false},
      {"   ", false},
      {"1.13.123456789012345678901234567890", true},
      {"123456789012345678901234567890", true},
      {"0.99999999999999999999999999999", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppVersion::isBelow("1.13.39", c.other), c.below) << '"' << c.other << '"';
  }
}

TEST(AppVersionTest, OwnVersionMustLookLikeOne) {
  EXPECT_FALSE(AppVersion::isBelow("", "1.0"));
  EXPECT_FALSE(AppVersion::isBelow("dev", "1.0"));
  EXPECT_TRUE(AppVersion::isBelow("1.2.3", "1.2.10")) << "numbers, not text";
  // The two second parts differ only in their last digit, 1 against 0, so the own version is the
  // higher one.
  EXPECT_FALSE(AppVersion::isBelow("1.123456789012345678901234567891", "1.123456789012345678901234567890"));
  EXPECT_EQ(AppVersion::isBelow(AppVersion::current()), false);
}

}  // namespace
}  // namespace zelvo
