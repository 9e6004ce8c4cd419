#include "core/api/dto/instant_text.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "core/util/civil_date.h"
#include "core/util/local_time.h"

namespace zelvo::api {
namespace {

using namespace std::chrono;

struct Fields {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int micros = 0;
  bool hasZone = false;
  int offsetMinutes = 0;  // east of UTC
};

// The furthest year read, with room left so that the difference of a read instant and today stays in range.
constexpr int kLastYear = 200000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text; every read consumes only on success.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool skip(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  bool skipAny(std::string_view set) {
    if (pos_ >= text_.size() || set.find(text_[pos_]) == std::string_view::npos) return false;
    ++pos_;
    return true;
  }
  bool digits(std::size_t count, int& out) {
    if (text_.size() - pos_ < count) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char c = text_[pos_ + i];
      if (!isDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    out = value;
    return true;
  }
  // "Optional separator, then two digits", taken only when both are there.
  bool separatedPair(char separator, int& out) {
    std::size_t start = pos_;
    skip(separator);
    if (digits(2, out)) return true;
    pos_ = start;
    return false;
  }
  // One or more digits; the first six count as microseconds.
  bool fraction(int& micros) {
    std::size_t start = pos_;
    int value = 0;
    int counted = 0;
    while (pos_ < text_.size() && isDigit(text_[pos_])) {
      if (counted < 6) {
        value = value * 10 + (text_[pos_] - '0');
        ++counted;
      }
      ++pos_;
    }
    if (pos_ == start) return false;
    for (; counted < 6; ++counted) value *= 10;
    micros = value;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool parseZone(Cursor& in, Fields& f) {
  Cursor start = in;
  in.skip(' ');
  if (in.skipAny("Zz")) {
    f.hasZone = true;
    return true;
  }
  int sign = in.skip('+') ? 1 : in.skip('-') ? -1 : 0;
  int hours = 0;
  if (sign == 0 || !in.digits(2, hours)) {
    in = start;
    return false;
  }
  int minutes = 0;
  in.separatedPair(':', minutes);
  f.hasZone = true;
  f.offsetMinutes = sign * (hours * 60 + minutes);
  return true;
}

// Everything after a year of a given length: the rest of the date, an optional time and zone, then the end.
bool parseAfterYear(Cursor in, Fields& f) {
  in.skip('-');
  if (!in.digits(2, f.month)) return false;
  in.skip('-');
  if (!in.digits(2, f.day)) return false;
  if (in.skipAny("T ")) {
    if (!in.digits(2, f.hour)) return false;
    if (in.separatedPair(':', f.minute) && in.separatedPair(':', f.second)) {
      Cursor beforeFraction = in;
      if (in.skipAny(".,") && !in.fraction(f.micros)) in = beforeFraction;
    }
    parseZone(in, f);
  }
  return in.atEnd();
}

std::optional<Fields> parseFields(std::string_view text) {
  Cursor in(text);
  int sign = in.skip('-') ? -1 : (in.skip('+'), 1);
  // The year takes four to six digits; the longest that lets the whole text match wins.
  for (std::size_t length : {6u, 5u, 4u}) {
    Cursor attempt = in;
    Fields f;
    if (!attempt.digits(length, f.year)) continue;
    f.year *= sign;
    if (parseAfterYear(attempt, f)) return f;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Instant> parseInstant(std::string_view text) {
  std::optional<Fields> fields = parseFields(text);
  if (!fields) return std::nullopt;
  const Fields& f = *fields;
  // Six digits of year reach past what an instant holds (about 292,000 years either way): none, not a wrapped year.
  // Fields that carry over move the year by a few at most, so the check before keeps the arithmetic in range.
  if (f.year > kLastYear + 1000 || f.year < -kLastYear - 1000) return std::nullopt;
  CivilTime civil{f.year, f.month, f.day, f.hour, f.minute, f.second, f.micros};
  const Instant instant =
      f.hasZone ? TimeZone::utc().instant(civil) - minutes{f.offsetMinutes} : TimeZone::local().instant(civil);
  static const Instant kFirst{sys_days{days{daysFromCivil(-kLastYear, 1, 1)}}};
  static const Instant kEnd{sys_days{days{daysFromCivil(kLastYear + 1, 1, 1)}}};
  if (instant < kFirst || instant >= kEnd) return std::nullopt;
  return instant;
}

std::string formatInstant(Instant instant) {
  const CivilTime time = TimeZone::utc().civil(instant);
  const int year = time.year;
  const long micros = time.microsecond;

  std::array<char, 64> buffer{};
  bool wide = year < -9999 || year > 9999;
  int length = std::snprintf(buffer.data(), buffer.size(), "%s%0*d", year < 0 ? "-" : wide ? "+" : "", wide ? 6 : 4,
                             std::abs(year));
  std::string out(buffer.data(), static_cast<std::size_t>(length));
  length = std::snprintf(buffer.data(), buffer.size(), "-%02d-%02dT%02d:%02d:%02d.%03ld", time.month, time.day,
                         time.hour, time.minute, time.second, micros / 1000);
  out.append(buffer.data(), static_cast<std::size_t>(length));
  if (micros % 1000 != 0) {
    length = std::snprintf(buffer.data(), buffer.size(), "%03ld", micros % 1000);
    out.append(buffer.data(), static_cast<std::size_t>(length));
  }
  out += 'Z';
  return out;
}

}  // namespace zelvo::api
