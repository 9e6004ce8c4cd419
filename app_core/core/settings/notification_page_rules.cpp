/*
 * Reads and writes quiet-hours times and words the list of hidden renewal reminders; parsing never
 * fails, it falls back to defaults.
 */
#include "core/settings/notification_page_rules.h"

#include <algorithm>
#include <charconv>

namespace zelvo::settings {
namespace {

// The whole text as a decimal integer (a sign allowed), none otherwise.
std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus but no plus, so a leading plus is skipped by hand.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // Trailing characters as in "7a", an empty text and a number too large for int are all refused.
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

}  // namespace

TimeOfDay parseQuietTime(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Without a colon `colon` is npos and the whole text is the hour, so "9" reads as 9:00.
  const std::string_view hourPart = text.substr(0, colon);
  int hour = wholeNumber(hourPart).value_or(22);
  int minute = 0;
  if (colon != std::string_view::npos) {
    std::string_view rest = text.substr(colon + 1);
    // Anything after a second colon is dropped: "25:7:30" gives hour 25, held to 23, and minute 7.
    rest = rest.substr(0, rest.find(':'));
    minute = wholeNumber(rest).value_or(0);
  }
  return {std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)};
}

std::string formatQuietTime(TimeOfDay time) { return timeText(time); }

std::string hiddenRenewalsLine(const std::set<std::string>& ids,
                               const std::function<std::optional<std::string>(const std::string&)>& nameOf) {
  std::string line;
  for (const std::string& id : ids) {
    if (!line.empty()) line += ", ";
    line += nameOf(id).value_or("A removed phone");
  }
  return line;
}

}  // namespace zelvo::settings
