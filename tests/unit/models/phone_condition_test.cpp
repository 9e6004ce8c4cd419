/*
 * A phone's status, running operation, suspension reason and maintenance window are reduced to one
 * condition, which then decides the busy word and the colour. Several of these can hold at once,
 * so the first table is mainly about which one wins. The window tests fix what happens at its
 * edges. The last test judges a stream from its frame rates and checks that the explanation, the
 * notable flag and the label agree. Times are given relative to a fixed noon.
 */
#include "core/models/phone_condition.h"

#include <gtest/gtest.h>

#include "core/theme/app_colors.h"

namespace zelvo::models {
namespace {

using namespace std::chrono_literals;

const Instant kNoon = std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} + 12h;

TEST(PhoneCondition, RulesInTheirOrder) {
  using Op = std::optional<std::string>;
  // The two flags stand for larger values filled in by the loop: a wallet that owes as the
  // suspension reason, and a window from 11:00 to 13:00 around the fixed noon.
  struct Case {
    DeviceStatus status;
    Op operation;
    bool reason;
    bool activeWindow;
    PhoneCondition condition;
    std::optional<std::string> busyWord;
  };
  // Expiry wins over all else, then suspension, then setup. Work such as restoring comes before an
  // active window, but a restart inside the window counts as maintenance. Stopping reads as
  // offline even while the status says starting. An operation with no word of its own, such as
  // "defragmenting", still counts as work and shows "Working".
  const Case cases[] = {
      {DeviceStatus::expired, "restoring", false, true, PhoneCondition::expired, std::nullopt},
      {DeviceStatus::suspended, std::nullopt, true, false, PhoneCondition::unpaid, std::nullopt},
      {DeviceStatus::suspended, "restoring", false, false, PhoneCondition::suspended, std::nullopt},
      {DeviceStatus::online, "provisioning", false, false, PhoneCondition::settingUp, "Setting up"},
      {DeviceStatus::provisioning, std::nullopt, false, true, PhoneCondition::settingUp, "Setting up"},
      {DeviceStatus::upgrading, std::nullopt, false, false, PhoneCondition::working, "Upgrading"},
      {DeviceStatus::upgrading, "migrating", false, false, PhoneCondition::working, "Moving"},
      {DeviceStatus::online, "restoring", false, false, PhoneCondition::working, "Restoring"},
      {DeviceStatus::online, "defragmenting", false, true, PhoneCondition::working, "Working"},
      {DeviceStatus::maintenance, std::nullopt, false, false, PhoneCondition::maintenance, std::nullopt},
      {DeviceStatus::online, "restarting", false, true, PhoneCondition::maintenance, std::nullopt},
      {DeviceStatus::reconnecting, std::nullopt, false, false, PhoneCondition::maintenance, std::nullopt},
      {DeviceStatus::online, "restarting", false, false, PhoneCondition::restarting, "Restarting"},
      {DeviceStatus::starting, "stopping", false, false, PhoneCondition::offline, std::nullopt},
      {DeviceStatus::stopping, std::nullopt, false, false, PhoneCondition::offline, std::nullopt},
      {DeviceStatus::offline, "starting", false, false, PhoneCondition::starting, "Starting"},
      {DeviceStatus::starting, std::nullopt, false, false, PhoneCondition::starting, "Starting"},
      {DeviceStatus::online, std::nullopt, false, false, PhoneCondition::online, std::nullopt},
      {DeviceStatus::offline, std::nullopt, false, false, PhoneCondition::offline, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status.name()) + " / " + c.operation.value_or("no operation"));
    CloudPhone phone{.id = "p", .status = c.status, .operation = c.operation};
    if (c.reason) phone.suspensionReason = SuspensionReason::walletOwing;
    if (c.activeWindow) phone.maintenance = MaintenanceWindow{.startsAt = kNoon - 1h, .endsAt = kNoon + 1h};
    EXPECT_EQ(conditionOf(phone, kNoon), c.condition);
    // A busy word exists for setup, work, restarting and starting. The other conditions give none,
    // even when an operation is set, as with the expired phone that is restoring.
    EXPECT_EQ(busyWordOf(phone, kNoon), c.busyWord);
  }
  EXPECT_EQ(colorOf(PhoneCondition::unpaid), theme::AppColors::warning());
  EXPECT_EQ(colorOf(PhoneCondition::working), theme::AppColors::accent());
  EXPECT_EQ(colorOf(PhoneCondition::expired), theme::AppColors::error());
}

TEST(PhoneCondition, ActiveAndUpcomingWindows) {
  CloudPhone phone{.id = "p"};
  EXPECT_FALSE(activeMaintenanceOf(phone, kNoon));
  phone.maintenance = MaintenanceWindow{.startsAt = kNoon + 1h, .endsAt = kNoon + 2h};
  EXPECT_FALSE(activeMaintenanceOf(phone, kNoon));
  EXPECT_TRUE(upcomingMaintenanceOf(phone, kNoon));
  // The start belongs to the window: at that very moment it turns active and stops being upcoming,
  // so the two answers never both hold there.
  EXPECT_TRUE(activeMaintenanceOf(phone, kNoon + 1h));
  EXPECT_FALSE(upcomingMaintenanceOf(phone, kNoon + 1h));
  EXPECT_FALSE(upcomingMaintenanceOf(phone, kNoon + 2h));  // over
}

TEST(FrameDiagnosis, VerdictsAndTexts) {
  struct Case {
    FrameDiagnosis diagnosis;
    const char* explanation;
    const char* label;
  };
  // The verdict uses exact values, the label rounded ones: 23.9 of 30 is behind and 24 of 30 is
  // not, though both show 24/30. When the first value is 30, a third value of 20 means lost frames
  // and 21 does not. A zero first value is blamed on the encoder unless enough frames are still
  // decoded, as with 12. A missing second value drops the slash, and a second value of zero gives
  // no verdict.
  const Case cases[] = {
      {{0, std::nullopt, std::nullopt}, "Encoder produced no frames", "0"},
      {{0, 30, 0.5}, "Encoder produced no frames", "0/30"},
      {{0, 30, 12}, "", "0/30"},
      {{30, 30, 20}, "Frames lost in transit", "30/30"},
      {{30, 30, 21}, "", "30/30"},
      {{23.9, 30, std::nullopt}, "Phone behind its frame rate", "24/30"},
      {{24, 30, std::nullopt}, "", "24/30"},
      {{5, 0, std::nullopt}, "", "5/0"},
      {{29.5, 30, std::nullopt}, "", "30/30"},
      {{24.4, std::nullopt, std::nullopt}, "", "24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.diagnosis.explanation(), c.explanation);
    // A diagnosis is notable exactly when it has an explanation, so the expected flag is derived
    // from the text.
    EXPECT_EQ(c.diagnosis.isNotable(), *c.explanation != '\0');
    EXPECT_EQ(c.diagnosis.label(), c.label);
  }
  // The decoded rate fills the third value and keeps the other two. With 10 of 30 decoded, a
  // diagnosis that had nothing to report becomes notable.
  const FrameDiagnosis seen = FrameDiagnosis{30, 30, std::nullopt}.withDecoded(10);
  EXPECT_EQ(seen, (FrameDiagnosis{30, 30, 10}));
  EXPECT_TRUE(seen.isNotable());
}

}  // namespace
}  // namespace zelvo::models
