#pragma once

#include <optional>
#include <string_view>

#include "core/util/time_of_day.h"

namespace zelvo {

// The desktop's clock: the GNOME interface setting "clock-format" when its schema is installed, else the time
// format of the locale (LC_TIME). Read afresh on every call, so a change shows at the next build. Main thread only.
ClockFormat desktopClockFormat();

// The setting's value: "12h" or "24h"; none for anything else.
std::optional<ClockFormat> clockFormatOfSetting(std::string_view value);
// A strftime pattern of the locale ("%r", "%H:%M:%S", "%I:%M:%S %p"): 12-hour when it writes an hour of 12 or a
// half of the day, else 24-hour.
ClockFormat clockFormatOfPattern(std::string_view pattern);

}  // namespace zelvo
