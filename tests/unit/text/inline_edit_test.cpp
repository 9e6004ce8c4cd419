/*
 * Checks what happens when an inline edit is committed: the typed text is trimmed, compared with
 * the old value, and then refused with a message or handed on for saving.
 */
#include "core/text/inline_edit.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

using Outcome = InlineEditCheck::Outcome;

std::string editRepeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(InlineEdit, CommitChecksTheTrimmedTextInCodePoints) {
  const std::string emoji = "\U0001F4F1";  // four bytes, one code point
  struct Case {
    const char* what;
    std::string typed;
    std::string value;
    Outcome outcome;
    std::string text;
    std::optional<std::string> error;
  };
  // Being unchanged is decided before being empty: blanks over an empty value are unchanged, while
  // blanks over "Work phone" are refused. Exactly 64 code points still pass, whatever their byte
  // length. The 65th causes a refusal, and the text comes back whole, not cut.
  const Case cases[] = {
      {"blanks around the old value", "  Work phone \t", "Work phone", Outcome::unchanged, "Work phone", {}},
      {"an empty value left empty", "  ", "", Outcome::unchanged, "", {}},
      {"cleared", "", "Work phone", Outcome::refused, "", "It can't be empty"},
      {"only blanks", "   ", "Work phone", Outcome::refused, "", "It can't be empty"},
      {"a new name, trimmed", " Lab ", "Work phone", Outcome::save, "Lab", {}},
      {"64 code points with an emoji", editRepeated("a", 63) + emoji, "x", Outcome::save, editRepeated("a", 63) + emoji, {}},
      {"64 emoji: 256 bytes", editRepeated(emoji, 64), "x", Outcome::save, editRepeated(emoji, 64), {}},
      {"65 code points", editRepeated("a", 64) + emoji, "x", Outcome::refused, editRepeated("a", 64) + emoji,
       "Keep it under 64 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InlineEditCheck check = checkInlineEdit(c.typed, c.value, 64);
    EXPECT_EQ(check.outcome, c.outcome);
    EXPECT_EQ(check.text, c.text);
    EXPECT_EQ(check.error, c.error);
  }
  // The message takes its number from the limit passed in.
  EXPECT_EQ(checkInlineEdit("abcd", "x", 3).error, "Keep it under 3 characters");
}

}  // namespace
}  // namespace zelvo
