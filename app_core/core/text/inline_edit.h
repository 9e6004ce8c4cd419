#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// What committing an in-place edit comes to: nothing to save (the trimmed text is the value), a refusal to show
// under the field, or the trimmed text to save.
struct InlineEditCheck {
  enum class Outcome { unchanged, refused, save };
  Outcome outcome = Outcome::unchanged;
  std::string text;  // trimmed
  std::optional<std::string> error;
};

// `maxLength` counts code points: a character outside the basic plane counts once.
InlineEditCheck checkInlineEdit(std::string_view typed, std::string_view value, int maxLength);

}  // namespace zelvo
