/*
 * Judges a finished in-place edit by its trimmed text.
 */
#include "core/text/inline_edit.h"

#include "core/text/rune_limit.h"
#include "core/util/trim.h"

namespace zelvo {

InlineEditCheck checkInlineEdit(std::string_view typed, std::string_view value, int maxLength) {
  InlineEditCheck check{.text = std::string(trimWhitespace(typed))};
  // Compared before the checks below, so a value that is already empty or too long can be left as
  // it is without an error.
  if (check.text == value) return check;
  // Refused is set ahead of the tests, and only the last branch turns it into save.
  check.outcome = InlineEditCheck::Outcome::refused;
  if (check.text.empty()) {
    check.error = "It can't be empty";
  } else if (runeLength(check.text) > maxLength) {
    check.error = "Keep it under " + std::to_string(maxLength) + " characters";
  } else {
    check.outcome = InlineEditCheck::Outcome::save;
  }
  return check;
}

}  // namespace zelvo
