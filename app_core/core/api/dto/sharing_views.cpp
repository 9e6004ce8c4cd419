/*
 * Reads a transfer's sender account number from either a JSON number or a digit text.
 */
#include "core/api/dto/sharing_views.h"

#include <cctype>
#include <limits>

namespace zelvo::api {

std::optional<std::int64_t> ApiTransfer::fromAccountNumber() const {
  const Json* value = find("from_account_number");
  if (!value) return std::nullopt;
  if (value->is_number()) return _int(value);
  if (!value->is_string()) return std::nullopt;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  bool anyDigit = false;
  for (unsigned char c : value->get_ref<const std::string&>()) {
    if (std::isspace(c) || c == '-') continue;
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tested before multiplying, so the sum cannot overflow: after 922337203685477580 a 7 still
    // fits, an 8 gives none.
    if (number > (kMax - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
    anyDigit = true;
  }
  // Text with only blanks or "-" gives none, not 0.
  if (!anyDigit) return std::nullopt;
  return number;
}

}  // namespace zelvo::api
