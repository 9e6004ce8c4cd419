#include "core/models/region.h"

#include <gtest/gtest.h>

#include "core/theme/app_colors.h"

namespace zelvo::models {
namespace {

TEST(RegionLatency, GradesAtTheirBoundaries) {
  struct Case {
    std::optional<std::int64_t> ms;
    std::optional<ConnectionQuality> quality;
    int bars;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0},         {1, ConnectionQuality::excellent, 4},
      {60, ConnectionQuality::excellent, 4},   {61, ConnectionQuality::good, 3},
      {180, ConnectionQuality::good, 3},       {181, ConnectionQuality::fair, 2},
      {320, ConnectionQuality::fair, 2},       {321, ConnectionQuality::poor, 1},
      {500, ConnectionQuality::poor, 1},       {501, ConnectionQuality::bad, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms ? std::to_string(*c.ms) + " ms" : "no answer");
    const RegionLatency latency{.ms = c.ms};
    EXPECT_EQ(latency.quality(), c.quality);
    EXPECT_EQ(latency.bars(), c.bars);
  }
  EXPECT_EQ(ConnectionQuality(ConnectionQuality::bad).label(), "Very poor");
}

TEST(ConnectionQuality, ColoursHalfwayBetweenNeighbours) {
  EXPECT_EQ(ConnectionQuality(ConnectionQuality::excellent).onDeviceColor().argb(), 0xFF8CC077u);
  // Each channel midway between 0xFF8CC077 and 0xFFE2914A, rounded.
  EXPECT_EQ(ConnectionQuality(ConnectionQuality::good).onDeviceColor().argb(), 0xFFB7A961u);
  EXPECT_EQ(ConnectionQuality(ConnectionQuality::reconnecting).onDeviceColor(),
            ConnectionQuality(ConnectionQuality::fair).onDeviceColor());
  EXPECT_EQ(ConnectionQuality(ConnectionQuality::fair).color(), theme::AppColors::warning());
  EXPECT_EQ(ConnectionQuality(ConnectionQuality::bad).color(), theme::AppColors::error());
}

TEST(Region, StockAndItsWords) {
  const Plan pro{.id = "pro", .name = "Pro"};
  const Plan lite{.id = "lite", .name = "Lite"};
  const Region open{.code = "US", .available = true, .plansSoldOut = {"pro"}};
  EXPECT_TRUE(open.sells(lite));
  EXPECT_FALSE(open.sells(pro));
  EXPECT_TRUE(open.outOfStockFor(pro));
  EXPECT_EQ(open.outOfStockText(pro), "Out of stock for the Pro plan right now");

  const Region closed = Region::named("eu");
  EXPECT_EQ(closed.name, "EU");
  EXPECT_FALSE(closed.sells(lite));
  EXPECT_FALSE(closed.outOfStockFor(lite));  // closed is not out of stock

  struct Case {
    std::optional<std::string> message;
    std::string text;
  };
  const Case cases[] = {{"Back soon.", "Back soon"},
                        {"   ", "Out of stock right now"},
                        {std::nullopt, "Out of stock right now"},
                        {" Full until May.. ", "Full until May."},
                        {"Back soon!", "Back soon!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.value_or("<none>"));
    const Region full{.soldOutMessage = c.message, .code = "SG", .available = true, .soldOut = true};
    EXPECT_TRUE(full.outOfStockFor(lite));
    EXPECT_EQ(full.outOfStockText(lite), c.text);
  }
}

}  // namespace
}  // namespace zelvo::models
