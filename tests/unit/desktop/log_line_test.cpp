#include "core/desktop/log_line.h"

#include <gtest/gtest.h>

#include <ctime>

#include "support/scoped_env.h"

namespace zelvo {
namespace {

TEST(LogLineTest, LocalTimeWithMillisecondsAndMicrosecondsWhenPresent) {
  {
    test::ScopedEnv env;
    env.set("TZ", "UTC-2");  // two hours east of UTC, whatever the machine's zone
    tzset();
    using namespace std::chrono;
    const auto base = sys_days(year(2026) / 12 / 14) + hours(11) + minutes(45) + seconds(3);
    const std::pair<microseconds, const char*> cases[] = {
        {microseconds(0), "2026-12-14T13:45:03.000"},
        {microseconds(120000), "2026-12-14T13:45:03.120"},
        {microseconds(123456), "2026-12-14T13:45:03.123456"},
        {microseconds(1), "2026-12-14T13:45:03.000001"},
    };
    for (const auto& [fraction, text] : cases) {
      EXPECT_EQ(logTimestamp(base + fraction), text);
    }
    EXPECT_EQ(logLinePrefix("viewer", 4242, base), "2026-12-14T13:45:03.000 [viewer/4242] ");
  }
  tzset();
}

}  // namespace
}  // namespace zelvo
