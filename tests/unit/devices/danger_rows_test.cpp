// The reset-and-delete rows by ownership and status, and the words of the steps.
#include <gtest/gtest.h>

#include "core/devices/danger_rows.h"

namespace zelvo::devices {
namespace {

using models::DeviceStatus;

// Ownership and status are crossed here because both decide a row. Each case builds a phone, asks
// dangerRows for its rows and compares them by position, so the order reset, factory reset, delete
// is part of what is pinned down.
TEST(DangerRows, RowsAreEnabledAndExplainedByOwnershipAndStatus) {
  constexpr const char* kOnline = "Available while the phone is online.";
  constexpr const char* kOnOrOff = "Available while the phone is online or off.";
  constexpr const char* kOwner = "Only the owner can reset this phone.";
  constexpr const char* kResetText = "Clears app data. Apps and files stay.";
  constexpr const char* kFactoryText = "Erases everything and reinstalls Android.";
  constexpr const char* kDeleteText = "Ends the subscription and erases it for good.";
  struct Case {
    DeviceStatus status;
    bool shared;
    // The three texts and the three flags below follow the row order of the result, so reset pairs
    // with resetOn, factory with factoryOn and remove with removeOn.
    const char* reset;    // the line under each title
    const char* factory;
    const char* remove;
    bool resetOn, factoryOn, removeOn;
  };
  // Ownership wins over status for the two resets: a shared offline phone shows the owner line,
  // not the online one. On an own phone, reset needs online, while factory reset takes online or
  // offline. Delete ignores sharing and is held back only while provisioning; an expired phone,
  // for example, can be deleted but not reset.
  const Case cases[] = {
      {DeviceStatus::online, false, kResetText, kFactoryText, kDeleteText, true, true, true},
      {DeviceStatus::offline, false, kOnline, kFactoryText, kDeleteText, false, true, true},
      {DeviceStatus::online, true, kOwner, kOwner, kDeleteText, false, false, true},
      {DeviceStatus::offline, true, kOwner, kOwner, kDeleteText, false, false, true},
      {DeviceStatus::provisioning, false, kOnline, kOnOrOff, "Available once setup finishes.", false, false, false},
      {DeviceStatus::provisioning, true, kOwner, kOwner, "Available once setup finishes.", false, false, false},
      {DeviceStatus::starting, false, kOnline, kOnOrOff, kDeleteText, false, false, true},
      {DeviceStatus::reconnecting, false, kOnline, kOnOrOff, kDeleteText, false, false, true},
      {DeviceStatus::suspended, false, kOnline, kOnOrOff, kDeleteText, false, false, true},
      {DeviceStatus::stopping, false, kOnline, kOnOrOff, kDeleteText, false, false, true},
      {DeviceStatus::expired, false, kOnline, kOnOrOff, kDeleteText, false, false, true},
      {DeviceStatus::maintenance, false, kOnline, kOnOrOff, kDeleteText, false, false, true},
      {DeviceStatus::upgrading, false, kOnline, kOnOrOff, kDeleteText, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status.name()) + (c.shared ? " shared" : " own"));
    models::CloudPhone phone;
    phone.status = c.status;
    // Having sharedFrom set is what makes the phone count as shared; own phones leave it empty.
    if (c.shared) phone.sharedFrom = models::SharedFrom{.id = "sh_1", .owner = "owner@x.test"};
    const std::vector<DangerRowFacts> rows = dangerRows(phone);
    // A fatal check, because the lines below index rows 0 to 2 and would read past the end of a
    // shorter list.
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].title, "Reset phone");
    EXPECT_EQ(rows[1].title, "Factory reset");
    EXPECT_EQ(rows[2].title, "Delete phone");
    EXPECT_EQ(rows[0].severity, DangerSeverity::mild);
    EXPECT_EQ(rows[1].severity, DangerSeverity::erases);
    EXPECT_EQ(rows[2].severity, DangerSeverity::ends);
    EXPECT_EQ(rows[0].subtitle(), c.reset);
    EXPECT_EQ(rows[1].subtitle(), c.factory);
    EXPECT_EQ(rows[2].subtitle(), c.remove);
    EXPECT_EQ(rows[0].enabled, c.resetOn);
    EXPECT_EQ(rows[1].enabled, c.factoryOn);
    EXPECT_EQ(rows[2].enabled, c.removeOn);
  }
}

TEST(DangerRows, TheResetToastFollowsTheReportedModeAndARunningOneIsNamed) {
  EXPECT_EQ(resetStartedText(api::ResetMode::soft, "Work"), "Reset started on Work");
  EXPECT_EQ(resetStartedText(api::ResetMode::factory, "Work"), "Factory reset started on Work");
  // The code operation_in_progress replaces the given message with a fixed sentence, so "Busy." is
  // dropped. The device_busy code has no wording of its own here, and its message comes through
  // unchanged.
  EXPECT_EQ(resetRefusalText("operation_in_progress", "Busy."), "A reset or restart is already running on this phone");
  EXPECT_EQ(resetRefusalText("device_busy", "The phone is busy."), "The phone is busy.");
}

}  // namespace
}  // namespace zelvo::devices
