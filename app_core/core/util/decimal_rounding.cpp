/*
 * Rounds a double by working on its decimal digits as text: to_chars gives the shortest digits,
 * the shift only moves the point, and the first dropped digit decides the rounding. text() joins
 * the stored parts.
 */
#include "core/util/decimal_rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace zelvo {

RoundedDecimal RoundedDecimal::of(double value, int shift, int fractionDigits) {
  RoundedDecimal result;
  result.fraction.assign(static_cast<std::size_t>(fractionDigits), '0');
  if (!std::isfinite(value) || value == 0) return result;

  // Shortest round-trip text in scientific form: d[.ddd]e±XX.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  if (written.ec != std::errc{}) return result;
  const std::string text(buffer, written.ptr);
  const std::size_t e = text.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  // Digits before the decimal point, after applying the shift.
  long point = std::strtol(text.c_str() + e + 1, nullptr, 10) + 1 + shift;

  // How many leading digits stay. For 2.25 to one decimal, the digits are 225, point is 1 and keep
  // is 2; the dropped 5 turns 22 into 23, read as 2.3.
  const long keep = point + fractionDigits;
  if (keep < 0) return result;  // below half of the last kept place
  if (keep < static_cast<long>(digits.size())) {
    const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
      long i = keep - 1;
      for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
      if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
      } else {
        // The carry ran off the front: 9.96 to one decimal goes from 99 to 100 with the point
        // moved right, giving 10.0. With keep at 0 no digit is left, so 0.005 shifted by 2 becomes
        // 1.
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
  }
  // Place the point: pad with zeros on either side as needed.
  if (point <= 0) {
    digits.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  const std::size_t needed = static_cast<std::size_t>(point + fractionDigits);
  if (digits.size() < needed) digits.append(needed - digits.size(), '0');

  const std::size_t firstNonZero = digits.find_first_not_of('0');
  // With only zeros left, firstNonZero is npos, the largest size_t, so whole stays "0".
  if (firstNonZero < static_cast<std::size_t>(point)) {
    result.whole = digits.substr(firstNonZero, static_cast<std::size_t>(point) - firstNonZero);
  }
  result.fraction = digits.substr(static_cast<std::size_t>(point), static_cast<std::size_t>(fractionDigits));
  // -0.004 to two decimals leaves only zeros and loses its sign.
  result.negative = value < 0 && firstNonZero != std::string::npos;
  return result;
}

std::string RoundedDecimal::text(bool trimZeros) const {
  std::string fractionPart = fraction;
  if (trimZeros) {
    const std::size_t last = fractionPart.find_last_not_of('0');
    fractionPart.resize(last == std::string::npos ? 0 : last + 1);
  }
  std::string out = negative ? "-" : "";
  out += whole;
  if (!fractionPart.empty()) {
    out += '.';
    out += fractionPart;
  }
  return out;
}

}  // namespace zelvo
