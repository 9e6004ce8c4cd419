#include "core/util/local_time.h"

#include <glib.h>

namespace zelvo {
namespace {

using std::chrono::days;
using std::chrono::duration_cast;
using std::chrono::floor;
using std::chrono::microseconds;
using std::chrono::seconds;

}  // namespace

TimeZone::TimeZone(GTimeZone* owned) : zone_(owned, g_time_zone_unref) {}

TimeZone TimeZone::local() { return TimeZone(g_time_zone_new_local()); }

TimeZone TimeZone::utc() { return TimeZone(g_time_zone_new_utc()); }

std::optional<TimeZone> TimeZone::named(const std::string& identifier) {
  GTimeZone* zone = g_time_zone_new_identifier(identifier.c_str());
  if (zone == nullptr) return std::nullopt;
  return TimeZone(zone);
}

seconds TimeZone::offsetAt(Instant instant) const {
  const gint64 unix = floor<seconds>(instant.time_since_epoch()).count();
  const gint interval = g_time_zone_find_interval(zone_.get(), G_TIME_TYPE_UNIVERSAL, unix);
  return seconds(interval < 0 ? 0 : g_time_zone_get_offset(zone_.get(), interval));
}

CivilTime TimeZone::civil(Instant instant) const {
  const auto local = instant + offsetAt(instant);
  const auto day = floor<days>(local);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{floor<microseconds>(local - day)};
  return CivilTime{
      .year = static_cast<int>(date.year()),
      .month = static_cast<int>(static_cast<unsigned>(date.month())),
      .day = static_cast<int>(static_cast<unsigned>(date.day())),
      .hour = static_cast<int>(time.hours().count()),
      .minute = static_cast<int>(time.minutes().count()),
      .second = static_cast<int>(time.seconds().count()),
      .microsecond = static_cast<int>(time.subseconds().count()),
  };
}

Instant TimeZone::instant(const CivilTime& time) const {
  // Normalise month overflow into the year, then let day, hour, minute and second overflow by plain addition.
  const int monthIndex = time.month - 1;
  const int yearCarry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
  const std::chrono::year_month_day firstOfMonth{
      std::chrono::year{time.year + yearCarry},
      std::chrono::month{static_cast<unsigned>(monthIndex - yearCarry * 12 + 1)}, std::chrono::day{1}};
  const auto wall = std::chrono::sys_days{firstOfMonth} + days{time.day - 1} + std::chrono::hours{time.hour} +
                    std::chrono::minutes{time.minute} + seconds{time.second};
  gint64 wallSeconds = wall.time_since_epoch().count();
  const gint interval = g_time_zone_adjust_time(zone_.get(), G_TIME_TYPE_STANDARD, &wallSeconds);
  const seconds offset{g_time_zone_get_offset(zone_.get(), interval)};
  return Instant{duration_cast<microseconds>(seconds{wallSeconds} - offset) + microseconds{time.microsecond}};
}

}  // namespace zelvo
