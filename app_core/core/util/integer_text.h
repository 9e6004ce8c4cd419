#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvo {

// A whole number typed or sent as text: an optional "+" or "-" and decimal digits, blanks around them ignored.
// Anything else, and a number beyond 64 bits, gives none.
std::optional<std::int64_t> parseIntegerText(std::string_view text);

}  // namespace zelvo
