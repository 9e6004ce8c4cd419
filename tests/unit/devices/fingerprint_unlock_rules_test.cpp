// The fingerprint section's row, the unlock value and the activity lines.
#include <gtest/gtest.h>

#include "core/devices/fingerprint_unlock_rules.h"

namespace zelvo::devices {
namespace {

using Json = nlohmann::json;

// A fixed present, 18:00 UTC on 7 March 2026, keeps the expected lines independent of the day the
// tests run.
const Instant kFingerprintNow = TimeZone::utc().instant(CivilTime{2026, 3, 7, 18, 0});

// The state is built from JSON with the service's own key names, so these tests also run the
// parsing. The four flags are plain bools in a row and easy to swap: available, enabled, enrolled,
// may touch.
api::ApiBiometricState biometricState(bool available, bool enabled, bool enrolled, bool mayTouch) {
  return api::ApiBiometricState(
      Json{{"available", available}, {"enabled", enabled}, {"enrolled", enrolled}, {"may_touch", mayTouch}});
}

TEST(FingerprintSection, OwnPhonesGetTheUnlockRowSharedOnesOnlyWhereTheOwnerAllows) {
  models::CloudPhone own;
  own.id = "ph_1";
  // Both shared phones are copied from the own one before sharedFrom is set, so they differ from
  // it only in the sharing and its allowBiometric flag.
  models::CloudPhone sharedAllowed = own;
  sharedAllowed.sharedFrom = models::SharedFrom{.id = "sh_1", .owner = "o@x.test", .allowBiometric = true};
  models::CloudPhone sharedRefused = own;
  sharedRefused.sharedFrom = models::SharedFrom{.id = "sh_1", .owner = "o@x.test", .allowBiometric = false};
  struct Case {
    const char* what;
    // Points at one of the phones above, or is null for a phone that is no longer in the list; a
    // null phone gives no row even with a full state.
    const models::CloudPhone* phone;
    std::optional<api::ApiBiometricState> state;
    FingerprintSectionRow row;
  };
  // Availability comes first: without it even an own phone with the other flags set gets no row.
  // An own phone then gets the unlock row although may_touch is false. A shared phone needs both
  // the owner's allowBiometric and may_touch, and gets the confirmations row instead.
  const Case cases[] = {
      {"not read yet", &own, std::nullopt, FingerprintSectionRow::none},
      {"not available", &own, biometricState(false, true, true, true), FingerprintSectionRow::none},
      {"no longer listed", nullptr, biometricState(true, true, true, true), FingerprintSectionRow::none},
      {"own, off", &own, biometricState(true, false, false, false), FingerprintSectionRow::unlock},
      {"shared, allowed, may touch", &sharedAllowed, biometricState(true, true, true, true),
       FingerprintSectionRow::confirmations},
      {"shared, allowed, may not touch", &sharedAllowed, biometricState(true, true, true, false),
       FingerprintSectionRow::none},
      {"shared, not allowed, though the service says may touch", &sharedRefused,
       biometricState(true, true, true, true), FingerprintSectionRow::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fingerprintSectionRow(c.phone, c.state), c.row);
  }
  // Enabled is looked at before enrolled: on without a fingerprint reads "Not set up", while off
  // reads "Off" even with one enrolled.
  EXPECT_EQ(fingerprintUnlockValue(biometricState(true, true, true, true)), "On");
  EXPECT_EQ(fingerprintUnlockValue(biometricState(true, true, false, false)), "Not set up");
  EXPECT_EQ(fingerprintUnlockValue(biometricState(true, false, true, false)), "Off");
}

TEST(FingerprintActivity, LinesNameWhatHappenedWhyWithWhatAndWhen) {
  struct Case {
    const char* what;
    Json entry;
    std::string line;
  };
  // The reason changes the wording only for approved entries: lockscreen, enroll, and anything
  // else or nothing, which becomes an app's request. Other results have their own words, and an
  // unknown or absent result falls back to "Tried", even with reason enroll. Label, client and
  // time follow, joined by dots; an empty client or a missing time leaves no stray separator.
  // Entries from today show the time alone, and the one from 6 March gets its date.
  const Case cases[] = {
      {"unlocked today with a passkey label",
       {{"result", "approved"}, {"reason", "lockscreen"}, {"passkey_label", "Laptop"}, {"client", ""},
        {"at", "2026-03-07T09:05:00Z"}},
       "Unlocked · Laptop · 9:05 AM"},
      {"the same yesterday",
       {{"result", "approved"}, {"reason", "lockscreen"}, {"passkey_label", "Laptop"}, {"client", ""},
        {"at", "2026-03-06T21:40:00Z"}},
       "Unlocked · Laptop · Mar 6, 9:40 PM"},
      {"an app's request, no reason given", {{"result", "approved"}}, "Confirmed · an app asked"},
      {"an app's request by an unknown reason",
       {{"result", "approved"}, {"reason", "banking"}, {"client", "web"}},
       "Confirmed · an app asked · web"},
      {"enrolment", {{"result", "approved"}, {"reason", "enroll"}, {"client", "desktop"}},
       "Fingerprint added · desktop"},
      {"failed", {{"result", "assertion_failed"}, {"reason", "lockscreen"}}, "Confirmation failed"},
      {"phone stopped", {{"result", "prompt_gone"}, {"reason", "lockscreen"}}, "Phone stopped asking"},
      {"refused", {{"result", "grant_refused"}, {"reason", "lockscreen"}}, "Phone refused it"},
      {"too late", {{"result", "expired"}, {"reason", "lockscreen"}}, "Too late"},
      {"not allowed", {{"result", "not_allowed"}, {"reason", "lockscreen"}}, "Not allowed"},
      {"locked", {{"result", "locked"}, {"reason", "lockscreen"}}, "Blocked after failed tries"},
      {"unknown result", {{"result", "denied_by_moon"}, {"reason", "lockscreen"}}, "Tried"},
      {"no result", {{"reason", "enroll"}}, "Tried"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fingerprintActivityLine(api::ApiBiometricLogEntry(c.entry), kFingerprintNow, TimeZone::utc()), c.line);
  }
}

// "Today" is the local date: an evening confirmation reads as today in its own zone and as another day in UTC.
TEST(FingerprintActivity, TodayIsTheLocalDate) {
  const std::optional<TimeZone> newYork = TimeZone::named("America/New_York");
  // The zone lookup may come back empty, so this stops the test before newYork is dereferenced.
  ASSERT_TRUE(newYork);
  // 01:30 UTC on 8 March is 20:30 on 7 March in New York, five hours behind. The present below,
  // 23:00 UTC on 7 March, is 18:00 there, still the 7th. The dates therefore match in New York and
  // differ in UTC, although the instants are the same.
  const api::ApiBiometricLogEntry entry(Json{{"result", "approved"}, {"reason", "lockscreen"}, {"at", "2026-03-08T01:30:00Z"}});
  const Instant now = TimeZone::utc().instant(CivilTime{2026, 3, 7, 23, 0});
  EXPECT_EQ(fingerprintActivityLine(entry, now, *newYork), "Unlocked · 8:30 PM");
  EXPECT_EQ(fingerprintActivityLine(entry, now, TimeZone::utc()), "Unlocked · Mar 8, 1:30 AM");
}

}  // namespace
}  // namespace zelvo::devices
