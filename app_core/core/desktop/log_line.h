#pragma once

#include <string>
#include <string_view>

#include "core/util/clock.h"
#include "core/util/local_time.h"

namespace zelvo {

// The local time of a log line: "2026-12-14T13:45:43.120", with three more digits when the microseconds are not zero.
std::string logTimestamp(const CivilTime& local);

// "<time> [<role>/<pid>] ", what every app log line begins with.
std::string logLinePrefix(std::string_view role, long pid, const CivilTime& local);

// The clock's current local time.
CivilTime localNow(const Clock& clock);

}  // namespace zelvo
