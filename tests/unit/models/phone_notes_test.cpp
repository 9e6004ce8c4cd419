/*
 * Notes and holds explain why a phone cannot be opened yet, and the tests compare their full text.
 * The end of a maintenance window is worded first, then placed in the maintenance note, which in
 * turn becomes the text of the maintenance hold. The other holds cover setup and a phone list that
 * is still being checked. Both the current time and the zone are passed in, so "tomorrow" follows
 * the calendar of that zone.
 */
#include "core/models/phone_notes.h"

#include <gtest/gtest.h>

namespace zelvo::models {
namespace {

using namespace std::chrono_literals;
using Hold = std::optional<PhoneHold>;
using Tone = PhoneHold::Tone;

// Eastern time with its daylight-saving rules written out (clocks go forward on 9 March 2025), so the test needs
// no zone database.
const TimeZone& eastern() {
  // The zone is built on the first call and kept until the program ends, so the returned reference
  // stays valid.
  static const TimeZone zone = *TimeZone::named("EST5EDT,M3.2.0,M11.1.0");
  return zone;
}

// The fields are wall-clock time in the Eastern zone, always in 2025. The zone applies the right
// offset for the date, so the same hour maps to different UTC hours in March before and after the
// change.
Instant local(int month, int day, int hour, int minute = 0) {
  return eastern().instant({.year = 2025, .month = month, .day = day, .hour = hour, .minute = minute});
}

// This runs before the tests start. It works because the zone is created inside a function on
// first use, not as a separate global that might not be ready.
const Instant kNotesNow = local(3, 4, 12);

CloudPhone named(DeviceStatus status) {
  CloudPhone phone{.id = "p", .name = "Work phone"};
  phone.status = status;
  return phone;
}

TEST(PhoneNotes, MaintenanceEndByLocalCalendarDate) {
  struct Case {
    const char* what;
    Instant now;
    Instant at;
    std::string text;
  };
  // The calendar date decides, not the hours between: from 23:59 to 00:01 is two minutes, yet it
  // reads "tomorrow". The same day shows the time alone, and any other day, past or future, shows
  // its date.
  const Case cases[] = {
      {"later today", kNotesNow, local(3, 4, 17, 30), "5:30 PM"},
      {"earlier today", kNotesNow, local(3, 4, 0, 5), "12:05 AM"},
      {"tomorrow", kNotesNow, local(3, 5, 9), "tomorrow, 9:00 AM"},
      {"tomorrow just after midnight", local(3, 4, 23, 59), local(3, 5, 0, 1), "tomorrow, 12:01 AM"},
      {"later day", kNotesNow, local(3, 9, 8, 15), "Mar 9, 8:15 AM"},
      {"earlier day", kNotesNow, local(3, 3, 23, 0), "Mar 3, 11:00 PM"},
      // The 23-hour day: between its midnight and the next lie 23 hours, yet the next day is still tomorrow.
      {"across the spring change", local(3, 9, 10), local(3, 10, 9), "tomorrow, 9:00 AM"},
      {"across the autumn change", local(11, 2, 10), local(11, 3, 1), "tomorrow, 1:00 AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(maintenanceEnd(c.at, c.now, eastern()), c.text);
  }
}

TEST(PhoneNotes, MaintenanceNoteInItsThreeForms) {
  const MaintenanceWindow active{.startsAt = local(3, 4, 6), .endsAt = local(3, 5, 7)};
  struct Case {
    const char* what;
    DeviceStatus status;
    std::optional<MaintenanceWindow> window;
    std::string note;
  };
  MaintenanceWindow withMessage = active;
  withMessage.message = "Planned upgrade";
  // This window ended at 11:00, an hour before the fixed noon, so its end must no longer be
  // promised.
  MaintenanceWindow past = active;
  past.endsAt = local(3, 4, 11);
  // An upgrade has its own text and ignores both the window and its message. Otherwise an active
  // window is enough for an end time, even if the status is online. A message from the window goes
  // first, with the usual sentence in brackets after it.
  const Case cases[] = {
      {"being upgraded", DeviceStatus::upgrading, withMessage,
       "Work phone is being upgraded. It opens again when that is done."},
      {"no window", DeviceStatus::maintenance, std::nullopt, "Work phone is in maintenance. Back soon."},
      {"window no longer active", DeviceStatus::maintenance, past, "Work phone is in maintenance. Back soon."},
      {"active window", DeviceStatus::online, active,
       "Work phone is in maintenance. Expected to be up by tomorrow, 7:00 AM."},
      {"active window with a message", DeviceStatus::maintenance, withMessage,
       "Planned upgrade (Work phone is in maintenance. Expected to be up by tomorrow, 7:00 AM.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloudPhone phone = named(c.status);
    phone.maintenance = c.window;
    EXPECT_EQ(maintenanceNote(phone, kNotesNow, eastern()), c.note);
  }
}

TEST(PhoneNotes, NotReadyNote) {
  const CloudPhone settingUp = named(DeviceStatus::provisioning);
  const CloudPhone starting = named(DeviceStatus::starting);
  EXPECT_EQ(notReadyNote(&settingUp), "This phone is still setting up. It will be ready in a few minutes.");
  EXPECT_EQ(notReadyNote(&starting), "This phone is starting. It will be ready shortly.");
  // With no phone to ask, the note falls back to the starting text.
  EXPECT_EQ(notReadyNote(nullptr), "This phone is starting. It will be ready shortly.");
}

TEST(PhoneNotes, EachHoldsTextToneAndVerdict) {
  const CloudPhone settingUp = named(DeviceStatus::provisioning);
  const CloudPhone running = named(DeviceStatus::online);
  const CloudPhone inMaintenance = named(DeviceStatus::maintenance);
  CloudPhone inWindow = named(DeviceStatus::online);
  inWindow.maintenance = MaintenanceWindow{.startsAt = local(3, 4, 6), .endsAt = local(3, 4, 17, 30)};
  const CloudPhone upgrading = named(DeviceStatus::upgrading);

  // Equality covers the tone as well as the text, so a hold with the right words in the wrong tone
  // fails.
  EXPECT_EQ(setupHold(&settingUp), (Hold{{"Your phone is still being set up. It opens when it's ready.", Tone::accent}}));
  EXPECT_EQ(setupHold(&running), std::nullopt);
  EXPECT_EQ(setupHold(nullptr), std::nullopt);

  EXPECT_EQ(maintenanceHold(&inMaintenance, kNotesNow, eastern()),
            (Hold{{"Work phone is in maintenance. Back soon.", Tone::maintenance}}));
  // The status is online here. The active window alone holds the phone, and its end falls on the
  // same day, so only the time is shown.
  EXPECT_EQ(maintenanceHold(&inWindow, kNotesNow, eastern()),
            (Hold{{"Work phone is in maintenance. Expected to be up by 5:30 PM.", Tone::maintenance}}));
  EXPECT_EQ(maintenanceHold(&upgrading, kNotesNow, eastern()),
            (Hold{{"Work phone is being upgraded. It opens again when that is done.", Tone::maintenance}}));
  EXPECT_EQ(maintenanceHold(&running, kNotesNow, eastern()), std::nullopt);
  EXPECT_EQ(maintenanceHold(&inWindow, local(3, 4, 18), eastern()), std::nullopt) << "the window has ended";
  EXPECT_EQ(maintenanceHold(nullptr, kNotesNow, eastern()), std::nullopt);

  // The first flag lifts the hold when true, whatever the second says. While it is false, the
  // second chooses between the waiting text and the connection failure. Without a phone there is
  // nothing to hold, even after a failure.
  EXPECT_EQ(freshHold(&running, false, false), (Hold{{"Checking this phone. One moment.", Tone::accent}}));
  EXPECT_EQ(freshHold(&running, false, true),
            (Hold{{"Couldn't reach your phones. Check the connection, then try again.", Tone::accent}}));
  EXPECT_EQ(freshHold(&running, true, true), std::nullopt);
  EXPECT_EQ(freshHold(nullptr, false, true), std::nullopt);
}

}  // namespace
}  // namespace zelvo::models
