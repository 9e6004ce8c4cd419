/*
 * Words the sentences shown while a phone can't be opened yet. The hold functions give none when
 * their case does not apply. `maintenanceHold` takes its text from `maintenanceNote`, which has
 * `maintenanceEnd` word the end of the window. The current time and the zone come in as arguments,
 * so a text is right only for the moment it was asked for.
 */
#include "core/models/phone_notes.h"

#include "core/models/phone_condition.h"
#include "core/util/fmt.h"

namespace zelvo::models {
namespace {

// Drops the time of day in the given zone, so that subtracting two results counts calendar days.
std::chrono::sys_days calendarDate(Instant at, const TimeZone& zone) {
  const CivilTime civil = zone.civil(at);
  return std::chrono::sys_days{std::chrono::year{civil.year} / civil.month / civil.day};
}

}  // namespace

std::optional<PhoneHold> setupHold(const CloudPhone* phone) {
  if (!phone || phone->status != DeviceStatus::provisioning) return std::nullopt;
  return PhoneHold{"Your phone is still being set up. It opens when it's ready.", PhoneHold::Tone::accent};
}

std::optional<PhoneHold> maintenanceHold(const CloudPhone* phone, Instant now, const TimeZone& zone) {
  if (!phone || !phone->underMaintenance(now)) return std::nullopt;
  return PhoneHold{maintenanceNote(*phone, now, zone), PhoneHold::Tone::maintenance};
}

std::optional<PhoneHold> freshHold(const CloudPhone* phone, bool settled, bool firstLoadFailed) {
  if (!phone || settled) return std::nullopt;
  return PhoneHold{firstLoadFailed ? "Couldn't reach your phones. Check the connection, then try again."
                                   : "Checking this phone. One moment.",
                   PhoneHold::Tone::accent};
}

std::string notReadyNote(const CloudPhone* phone) {
  if (phone && phone->status == DeviceStatus::provisioning) {
    return "This phone is still setting up. It will be ready in a few minutes.";
  }
  return "This phone is starting. It will be ready shortly.";
}

std::string maintenanceNote(const CloudPhone& phone, Instant now, const TimeZone& zone) {
  // Tested before the window, so an upgrading phone shows neither a window's message nor its end
  // time.
  if (phone.status == DeviceStatus::upgrading) return phone.name + " is being upgraded. It opens again when that is done.";
  const auto window = activeMaintenanceOf(phone, now);
  if (!window) return phone.name + " is in maintenance. Back soon.";
  const std::string core =
      phone.name + " is in maintenance. Expected to be up by " + maintenanceEnd(window->endsAt, now, zone) + ".";
  if (window->message.empty()) return core;
  return window->message + " (" + core + ")";
}

std::string maintenanceEnd(Instant at, Instant now, const TimeZone& zone) {
  // Whole calendar days between the two local dates: a span between midnights would read a 23-hour day as 0.
  const auto days = (calendarDate(at, zone) - calendarDate(now, zone)).count();
  const std::string clock = Fmt::clock(at, zone);
  if (days == 0) return clock;
  // Goes by date, not by elapsed time: from 11:50 PM to 12:10 AM is 20 minutes, yet days is 1 and
  // the text says tomorrow.
  if (days == 1) return "tomorrow, " + clock;
  return Fmt::date(at, zone) + ", " + clock;
}

}  // namespace zelvo::models
