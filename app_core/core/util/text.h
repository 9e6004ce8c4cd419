#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// Small text helpers for wire values and ids; ASCII rules, other bytes are left as they are.
bool isAsciiSpace(char c);
std::string trimmed(std::string_view text);
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zelvo
