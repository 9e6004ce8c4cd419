/*
 * Checks the two things the stage bar derives from a CloudPhone: the status dot with its colour,
 * pulse and label, and the line of facts beside it.
 */
#include "core/shell/stage_bar.h"

#include <gtest/gtest.h>

#include "core/theme/app_colors.h"

namespace zelvo::shell {
namespace {

using models::DeviceStatus;

TEST(StageBarTest, TheDotByRecordAndStatus) {
  struct Case {
    DeviceStatus status;
    bool stored;
    theme::Color color;
    bool pulse;
    std::string label;
  };
  // A stored record shows a muted, still "Checking" whatever its status says, so even a stored
  // online phone doesn't claim to be online. For live records most expectations are taken from
  // DeviceStatus itself, so restyling a status doesn't break the test, while the pulse is pinned
  // to starting and upgrading.
  const Case cases[] = {
      {DeviceStatus::starting, true, theme::AppColors::textMuted(), false, "Checking"},
      {DeviceStatus::online, true, theme::AppColors::textMuted(), false, "Checking"},
      {DeviceStatus::starting, false, DeviceStatus(DeviceStatus::starting).color(), true,
       std::string(DeviceStatus(DeviceStatus::starting).label())},
      {DeviceStatus::upgrading, false, DeviceStatus(DeviceStatus::upgrading).color(), true,
       std::string(DeviceStatus(DeviceStatus::upgrading).label())},
      {DeviceStatus::online, false, theme::AppColors::online(), false, "Online"},
      {DeviceStatus::offline, false, DeviceStatus(DeviceStatus::offline).color(), false,
       std::string(DeviceStatus(DeviceStatus::offline).label())},
  };
  for (const auto& one : cases) {
    models::CloudPhone phone;
    phone.status = one.status;
    phone.fromSnapshot = one.stored;
    const auto dot = stageDot(phone);
    SCOPED_TRACE(std::string(one.status.name()) + (one.stored ? " stored" : ""));
    EXPECT_EQ(dot.color, one.color);
    EXPECT_EQ(dot.pulse, one.pulse);
    EXPECT_EQ(dot.label, one.label);
  }
}

TEST(StageBarTest, TheFactsLeaveAnEmptyModelOut) {
  models::CloudPhone phone{.code = "ZC-1042"};
  phone.android = "Android 14";
  // The two leading blanks are part of the result. An empty model takes its separator with it, so
  // the line never begins with a dot.
  EXPECT_EQ(stageFacts(phone), "  ZC-1042 · Android 14");
  phone.model = "Pixel 8";
  EXPECT_EQ(stageFacts(phone), "  Pixel 8 · ZC-1042 · Android 14");
}

}  // namespace
}  // namespace zelvo::shell
