#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zelvo {

// The local time of a log line: "2026-12-14T13:45:43.120", with three more digits when the microseconds are not zero.
std::string logTimestamp(std::chrono::system_clock::time_point when);

// "<time> [<role>/<pid>] ", what every app log line begins with.
std::string logLinePrefix(std::string_view role, long pid, std::chrono::system_clock::time_point when);

}  // namespace zelvo
