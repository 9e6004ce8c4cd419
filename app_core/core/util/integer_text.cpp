#include "core/util/integer_text.h"

#include <charconv>
#include <string>

#include "core/util/ascii_text.h"

namespace zelvo {

std::optional<std::int64_t> parseIntegerText(std::string_view text) {
  text = asciiTrim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Read with the sign so that the lowest 64-bit value is reachable.
  std::string signedDigits = (negative ? "-" : "") + std::string(text);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
  if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
  return value;
}

}  // namespace zelvo
