#pragma once

#include <optional>
#include <string>

#include "core/models/cloud_phone.h"
#include "core/util/local_time.h"

namespace zelvo::models {

// Why a phone cannot be opened or acted on yet, as the screens' hold toasts say it.
struct PhoneHold {
  enum class Tone { accent, maintenance };
  std::string text;
  Tone tone = Tone::accent;

  bool operator==(const PhoneHold&) const = default;
};

// A phone still being set up; none for any other phone and for no phone.
std::optional<PhoneHold> setupHold(const CloudPhone* phone);
// A phone in maintenance or being upgraded, with `maintenanceNote` as its text.
std::optional<PhoneHold> maintenanceHold(const CloudPhone* phone, Instant now,
                                         const TimeZone& zone = TimeZone::local());
// A phone whose record the app state has not settled yet (`settled` is its verdict); the text says whether the
// session's first load failed.
std::optional<PhoneHold> freshHold(const CloudPhone* phone, bool settled, bool firstLoadFailed);

// What the viewer says while it waits for a phone that is being set up or starting.
std::string notReadyNote(const CloudPhone* phone);
// What the viewer and the maintenance hold say of a phone in maintenance.
std::string maintenanceNote(const CloudPhone& phone, Instant now, const TimeZone& zone = TimeZone::local());
// "3:05 PM" today, "tomorrow, 9:00 AM", else "Mar 9, 8:15 AM" (also for past days), by local calendar dates.
std::string maintenanceEnd(Instant at, Instant now, const TimeZone& zone = TimeZone::local());

}  // namespace zelvo::models
