/*
 * Checks a constexpr table that ties each enum value to its name in logs, its name on the wire and
 * its label.
 */
#include "core/api/dto/wire_enum.h"

#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

enum class Quality { high, balanced, dataSaver };

// After the value come the log name, the wire name and the label. Only dataSaver has a different
// text in each, so it shows which column a lookup reads.
constexpr WireEnum<Quality, 3> kQualities{"StreamQualityChoice",
                                          {{{Quality::high, "high", "high", "High"},
                                            {Quality::balanced, "balanced", "balanced", "Balanced"},
                                            {Quality::dataSaver, "dataSaver", "data_saver", "Data saver"}}}};

TEST(WireEnum, ReadsByExactWireNameAndFallsBack) {
  EXPECT_EQ(kQualities.parse("data_saver"), Quality::dataSaver);
  EXPECT_EQ(kQualities.parse("Data_Saver"), std::nullopt);  // letter case counts
  EXPECT_EQ(kQualities.parse("", Quality::balanced), Quality::balanced);
  EXPECT_EQ(kQualities.wireOf(Quality::dataSaver), "data_saver");
  EXPECT_EQ(kQualities.labelOf(Quality::high), "High");
  EXPECT_EQ(kQualities.logName(Quality::dataSaver), "StreamQualityChoice.dataSaver");
}

}  // namespace
}  // namespace zelvo::api
