#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/util/time_of_day.h"

namespace zelvo::settings {

// A stored quiet-hours time ("HH:MM") read leniently: an hour that is no number reads 22, a minute that is missing or
// no number 0, each then held within the day.
TimeOfDay parseQuietTime(std::string_view text);
// The stored form: two-digit hour and minute.
std::string formatQuietTime(TimeOfDay time);

// The hidden renewal reminders' phones by name, joined by ", " in the set's order; a phone no longer listed is
// "A removed phone".
std::string hiddenRenewalsLine(const std::set<std::string>& ids,
                               const std::function<std::optional<std::string>(const std::string&)>& nameOf);

}  // namespace zelvo::settings
