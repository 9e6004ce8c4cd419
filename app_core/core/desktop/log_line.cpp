#include "core/desktop/log_line.h"

#include <cstdio>
#include <ctime>

namespace zelvo {

std::string logTimestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  auto micros = time_point_cast<microseconds>(when);
  auto whole = floor<seconds>(micros);
  auto fraction = static_cast<int>((micros - whole).count());
  std::time_t clock = system_clock::to_time_t(whole);
  std::tm local{};
  localtime_r(&clock, &local);
  char text[48];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900,
                             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                             fraction / 1000);
  if (fraction % 1000 != 0) {
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%03d", fraction % 1000);
  }
  return std::string(text, static_cast<std::size_t>(length));
}

std::string logLinePrefix(std::string_view role, long pid, std::chrono::system_clock::time_point when) {
  std::string prefix = logTimestamp(when);
  prefix.append(" [").append(role).append("/").append(std::to_string(pid)).append("] ");
  return prefix;
}

}  // namespace zelvo
