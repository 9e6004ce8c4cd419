#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// The public 12-digit account number; its last digit is a Luhn check digit. Shown in groups of four and read
// back from any reasonable typing ("#1234-5678 9015").
class AccountNumber {
 public:
  AccountNumber() = delete;

  // The number, or none unless 12 digits (first not 0) with a valid check digit remain after trimming, one
  // leading "#" and every blank and "-" are removed.
  static std::optional<std::int64_t> parse(std::string_view text);
  // "1234 5678 9015": a blank before every fourth digit counted from the left.
  static std::string format(std::int64_t number);
  // Whether a recipient field holds an account number rather than, say, an e-mail address: an optional "#",
  // then only digits, blanks and "-", at least one digit. Neither length nor check digit is checked.
  static bool looksLikeOne(std::string_view text);
  // The Luhn check over a text of decimal digits.
  static bool luhnValid(std::string_view digits);
};

}  // namespace zelvo
