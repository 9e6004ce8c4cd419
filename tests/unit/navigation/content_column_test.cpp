#include "core/layout/content_column.h"

#include <gtest/gtest.h>

namespace zelvo::layout {
namespace {

TEST(ContentColumn, CentresAtMostTheMaximumWidth) {
  struct Case {
    int available;
    std::optional<int> maxWidth;
    ColumnSpan expected;
  };
  const Case cases[] = {
      {500, 760, {0, 500}},     // narrower space is used whole
      {2000, 760, {620, 760}},  // centred
      {760, 760, {0, 760}},
      {1141, 1140, {0, 1140}},  // an odd pixel goes to the right
      {1600, std::nullopt, {0, 1600}},
      {0, 420, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.available << " / " << c.maxWidth.value_or(-1));
    EXPECT_EQ(contentColumnSpan(c.available, c.maxWidth), c.expected);
  }
}

}  // namespace
}  // namespace zelvo::layout
