#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// The text without leading and trailing white space (any Unicode space), lower-cased (Unicode rules).
std::string trimmedLower(std::string_view text);

// Type-to-confirm: what was typed matches the word once both are trimmed and lower-cased.
bool typedConfirmationMatches(std::string_view typed, std::string_view word);

}  // namespace zelvo
