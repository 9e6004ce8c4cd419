#include "core/util/local_time.h"

#include <glib.h>

#include "core/util/civil_date.h"

namespace zelvo {
namespace {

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
  // In whole seconds and days of 64 bits: adding the offset to the instant itself could pass its end.
  const std::int64_t micros = instant.time_since_epoch().count();
  std::int64_t unixSeconds = micros / 1'000'000;
  std::int64_t fraction = micros % 1'000'000;
  if (fraction < 0) {
    fraction += 1'000'000;
    --unixSeconds;
  }
  const gint interval = g_time_zone_find_interval(zone_.get(), G_TIME_TYPE_UNIVERSAL, unixSeconds);
  const std::int64_t local = unixSeconds + (interval < 0 ? 0 : g_time_zone_get_offset(zone_.get(), interval));
  std::int64_t day = local / 86400;
  std::int64_t second = local % 86400;
  if (second < 0) {
    second += 86400;
    --day;
  }
  const CivilDate date = civilFromDays(day);
  return CivilTime{
      .year = static_cast<int>(date.year),
      .month = static_cast<int>(date.month),
      .day = static_cast<int>(date.day),
      .hour = static_cast<int>(second / 3600),
      .minute = static_cast<int>(second / 60 % 60),
      .second = static_cast<int>(second % 60),
      .microsecond = static_cast<int>(fraction),
  };
}

Instant TimeZone::instant(const CivilTime& time) const {
  // Normalise month overflow into the year, then let day, hour, minute and second overflow by plain addition.
  // Times beyond what an `Instant` holds give its first or last one.
  const std::int64_t monthIndex = time.month - 1;
  const std::int64_t yearCarry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
  const auto month = static_cast<unsigned>(monthIndex - yearCarry * 12 + 1);
  const std::int64_t day = daysFromCivil(time.year + yearCarry, month, 1) + time.day - 1;
  gint64 wallSeconds = day * 86400 + std::int64_t{time.hour} * 3600 + std::int64_t{time.minute} * 60 + time.second;
  const gint interval = g_time_zone_adjust_time(zone_.get(), G_TIME_TYPE_STANDARD, &wallSeconds);
  const std::int64_t unixSeconds = wallSeconds - g_time_zone_get_offset(zone_.get(), interval);
  constexpr std::int64_t kLastSecond = Instant::max().time_since_epoch().count() / 1'000'000 - 1;
  if (unixSeconds > kLastSecond) return Instant::max();
  if (unixSeconds < -kLastSecond) return Instant::min();
  return Instant{duration_cast<microseconds>(seconds{unixSeconds}) + microseconds{time.microsecond}};
}

}  // namespace zelvo
