/*
 * Compares dotted version numbers part by part without turning them into integers, so a long run
 * of digits cannot overflow. Both texts are split into digit runs stripped of leading zeros, and
 * the first part that differs decides. When either text does not begin with a digit, the answer is
 * false.
 */
#include "core/desktop/app_version.h"

#include <glib.h>

#include <algorithm>
#include <vector>

#include "core/app_info.h"
#include "core/util/trim.h"

namespace zelvo {
namespace {

bool isAsciiDigit(char c) { return g_ascii_isdigit(c) != 0; }

bool looksLikeVersion(std::string_view text) {
  text = trimWhitespace(text);
  return !text.empty() && isAsciiDigit(text.front());
}

// Each part's number as its digits without leading zeros ("" for 0).
std::vector<std::string_view> numericParts(std::string_view version) {
  std::vector<std::string_view> parts;
  while (true) {
    auto dot = version.find('.');
    auto part = trimWhitespace(version.substr(0, dot));
    // Only the leading digits count: "07rc" gives "07" here and "7" once the zeros are gone.
    auto digits = static_cast<std::size_t>(std::find_if_not(part.begin(), part.end(), isAsciiDigit) - part.begin());
    auto number = part.substr(0, digits);
    while (!number.empty() && number.front() == '0') number.remove_prefix(1);
    parts.push_back(number);
    if (dot == std::string_view::npos) {
      return parts;
    }
    version.remove_prefix(dot + 1);
  }
}

// Compares two numbers written as digits without leading zeros.
int compareNumbers(std::string_view a, std::string_view b) {
  // Without leading zeros the longer number is the greater, so 10 beats 9 although it sorts first
  // as text.
  if (a.size() != b.size()) {
    return a.size() < b.size() ? -1 : 1;
  }
  return a.compare(b);
}

}  // namespace

std::string_view AppVersion::current() { return kAppVersion; }

bool AppVersion::isBelow(std::string_view other) { return isBelow(current(), other); }

bool AppVersion::isBelow(std::string_view own, std::string_view other) {
  if (!looksLikeVersion(own) || !looksLikeVersion(other)) {
    return false;
  }
  auto mine = numericParts(own);
  auto theirs = numericParts(other);
  auto count = std::max(mine.size(), theirs.size());
  for (std::size_t i = 0; i < count; ++i) {
    // A missing part is empty, just like a stripped 0, so 1.2 and 1.2.0 are equal.
    auto a = i < mine.size() ? mine[i] : std::string_view();
    auto b = i < theirs.size() ? theirs[i] : std::string_view();
    if (int order = compareNumbers(a, b); order != 0) {
      return order < 0;
    }
  }
  return false;
}

}  // namespace zelvo
