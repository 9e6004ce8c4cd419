#include "core/util/fmt.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/util/decimal_rounding.h"

namespace zelvo {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string monthDay(const CivilTime& time) {
  return std::string(kMonths[static_cast<std::size_t>(time.month - 1)]) + " " + std::to_string(time.day);
}

// count / unit to one decimal, half away from zero, in integers (count ≥ 0).
std::string tenthsOf(std::int64_t count, std::int64_t unit) {
  const std::int64_t tenths = count / unit * 10 + (count % unit * 10 + unit / 2) / unit;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

}  // namespace

std::string Fmt::price(double dollars) { return "$" + RoundedDecimal::of(dollars, 0, 2).text(); }

std::string Fmt::priceCents(std::int64_t cents) {
  // Through the unsigned magnitude so that the smallest int64 does not overflow.
  const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  const std::uint64_t fraction = magnitude % 100;
  return std::string("$") + (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + (fraction < 10 ? ".0" : ".") +
         std::to_string(fraction);
}

std::string Fmt::clock(Instant instant, const TimeZone& zone) {
  const CivilTime time = zone.civil(instant);
  const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  return std::to_string(hour12) + (time.minute < 10 ? ":0" : ":") + std::to_string(time.minute) +
         (time.hour < 12 ? " AM" : " PM");
}

std::string Fmt::date(Instant instant, const TimeZone& zone) { return monthDay(zone.civil(instant)); }

std::string Fmt::dateLong(Instant instant, const TimeZone& zone) {
  const CivilTime time = zone.civil(instant);
  return monthDay(time) + ", " + std::to_string(time.year);
}

std::string Fmt::since(Instant instant, Instant now, const TimeZone& zone) {
  const auto ago = now - instant;
  if (ago < minutes(1)) return "just now";  // also an instant in the future
  if (ago < hours(1)) return std::to_string(std::chrono::floor<minutes>(ago).count()) + "m ago";
  if (ago < days(1)) return std::to_string(std::chrono::floor<hours>(ago).count()) + "h ago";
  if (ago < days(7)) return std::to_string(std::chrono::floor<days>(ago).count()) + "d ago";
  return dateLong(instant, zone);
}

std::string Fmt::span(Instant start, Instant end, const TimeZone& zone) {
  if (end <= start) return "0h";
  const CivilTime from = zone.civil(start);
  const CivilTime to = zone.civil(end);
  // `start` moved by whole months and days on the calendar, keeping its wall time.
  const auto shifted = [&](int months, int days) {
    if (months == 0 && days == 0) return start;  // exact even inside a repeated daylight-saving hour
    CivilTime time = from;
    time.month += months;
    time.day += days;
    return zone.instant(time);
  };

  int months = (to.year - from.year) * 12 + to.month - from.month;
  while (months > 0 && shifted(months, 0) > end) --months;

  // Whole calendar days, then hours: across a daylight-saving change five calendar days stay "5d", not "4d 23h".
  const auto dateOf = [](const CivilTime& time) {
    return std::chrono::sys_days{std::chrono::year{time.year} / time.month / time.day};
  };
  int wholeDays = std::max(0, static_cast<int>((dateOf(to) - dateOf(zone.civil(shifted(months, 0)))).count()));
  while (wholeDays > 0 && shifted(months, wholeDays) > end) --wholeDays;
  // A 25-hour day can leave 24 whole hours that still fall short of the next calendar day.
  const std::int64_t wholeHours =
      std::min<std::int64_t>(23, std::chrono::floor<hours>(end - shifted(months, wholeDays)).count());

  const std::array<std::pair<std::int64_t, char>, 4> units{
      {{months / 12, 'y'}, {months % 12, 'm'}, {wholeDays, 'd'}, {wholeHours, 'h'}}};
  std::string text;
  int shown = 0;
  for (const auto& [count, letter] : units) {
    if (count <= 0 || shown == 2) continue;
    if (shown++ > 0) text += ' ';
    text += std::to_string(count) + letter;
  }
  return text.empty() ? "<1h" : text;
}

std::string Fmt::bytes(std::int64_t count) {
  constexpr std::int64_t kKilo = 1024;
  constexpr std::int64_t kMega = kKilo * 1024;
  constexpr std::int64_t kGiga = kMega * 1024;
  if (count < kKilo) return std::to_string(count) + " B";
  if (count < kMega) return std::to_string((count + kKilo / 2) / kKilo) + " KB";
  if (count >= kGiga) return tenthsOf(count, kGiga) + " GB";
  return tenthsOf(count, kMega) + " MB";
}

std::string Fmt::percent(double fraction) { return RoundedDecimal::of(fraction, 2, 0).text() + "%"; }

std::string Fmt::storageSpaced(double usedGb, std::int64_t totalGb) {
  return upTo2(usedGb) + " / " + std::to_string(totalGb) + " GB";
}

std::string Fmt::upTo1(double value) { return RoundedDecimal::of(value, 0, 1).text(true); }

std::string Fmt::upTo2(double value) { return RoundedDecimal::of(value, 0, 2).text(true); }

}  // namespace zelvo
