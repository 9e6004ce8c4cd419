/*
 * Reads and writes account numbers. Typed text is checked as UTF-8, trimmed and reduced to its
 * digits; parse() then applies the length, first-digit and Luhn rules, while looksLikeOne() stops
 * at the digits and so can accept a number that is still being typed.
 */
#include "core/util/account_number.h"

#include <glib.h>

#include <vector>

namespace zelvo {
namespace {

bool isDigitChar(gunichar c) { return c >= '0' && c <= '9'; }

// The text's characters with blanks (Unicode white space) trimmed at both ends; none for invalid UTF-8.
std::optional<std::vector<gunichar>> trimmedCharacters(std::string_view text) {
  const char* end = nullptr;
  // GLib's character stepping below relies on valid UTF-8, so this check has to come first.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) return std::nullopt;
  std::vector<gunichar> characters;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    characters.push_back(g_utf8_get_char(p));
  }
  std::size_t first = 0;
  std::size_t last = characters.size();
  while (first < last && g_unichar_isspace(characters[first])) ++first;
  while (last > first && g_unichar_isspace(characters[last - 1])) --last;
  return std::vector<gunichar>(characters.begin() + static_cast<std::ptrdiff_t>(first),
                               characters.begin() + static_cast<std::ptrdiff_t>(last));
}

// After the trim and one leading "#": the digits, as long as everything else is a blank or "-".
std::optional<std::string> digitsOf(std::string_view text) {
  const auto characters = trimmedCharacters(text);
  if (!characters) return std::nullopt;
  // Only one "#" is skipped; a second one reaches the loop and refuses the text.
  std::size_t i = !characters->empty() && characters->front() == '#' ? 1 : 0;
  std::string digits;
  for (; i < characters->size(); ++i) {
    const gunichar c = (*characters)[i];
    if (isDigitChar(c)) {
      digits += static_cast<char>(c);
    } else if (c != '-' && !g_unichar_isspace(c)) {
      return std::nullopt;
    }
  }
  // May be empty, as for "" or "#", which differs from none: nothing forbidden was found, but no
  // digit either.
  return digits;
}

}  // namespace

bool AccountNumber::luhnValid(std::string_view digits) {
  if (digits.empty()) return false;
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it < '0' || *it > '9') return false;
    int value = *it - '0';
    // Every second digit from the right is doubled, and 9 is taken off a two-digit result: 7
    // becomes 14, then 5. For 123456789015 the sum is 50, so it passes.
    if (doubled) value = value * 2 > 9 ? value * 2 - 9 : value * 2;
    sum += value;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

std::optional<std::int64_t> AccountNumber::parse(std::string_view text) {
  const auto digits = digitsOf(text);
  // Twelve digits always fit in 64 bits, so std::stoll cannot go out of range.
  if (!digits || digits->size() != 12 || (*digits)[0] == '0' || !luhnValid(*digits)) return std::nullopt;
  return std::stoll(*digits);
}

std::string AccountNumber::format(std::int64_t number) {
  // Adding 1 before negating avoids overflow for the lowest 64-bit value, whose magnitude only
  // fits unsigned.
  const std::string digits = std::to_string(number < 0 ? -(number + 1) + 1ULL : static_cast<std::uint64_t>(number));
  std::string text = number < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i % 4 == 0) text += ' ';
    text += digits[i];
  }
  return text;
}

bool AccountNumber::looksLikeOne(std::string_view text) {
  const auto digits = digitsOf(text);
  return digits && !digits->empty();
}

}  // namespace zelvo
