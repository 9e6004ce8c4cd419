/*
 * Covers two text rules: a length limit that counts code points and trims edits to fit, and the
 * comparison of a typed confirmation with the expected word. The limit's tests pass the field's
 * value before and after an edit and compare the resulting text and caret.
 */
#include "core/text/rune_limit.h"

#include <gtest/gtest.h>

#include "core/text/confirm_text.h"

namespace zelvo {
namespace {

std::string repeat(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// A collapsed selection with no composing range. Positions count code points, not bytes: after 100
// emoji the caret is at 100.
TextEditValue at(std::string text, int caret) { return {std::move(text), {caret, caret}, std::nullopt}; }

TEST(RuneLimitTest, CountsCodePoints) {
  EXPECT_EQ(RuneLimit::lengthOf(""), 0);
  EXPECT_EQ(RuneLimit::lengthOf("abc"), 3);
  EXPECT_EQ(RuneLimit::lengthOf("\u00e9t\u00e9"), 3) << "two-byte characters";
  EXPECT_EQ(RuneLimit::lengthOf(repeat("\U0001F600", 6)), 6) << "outside the basic plane: 12 UTF-16 units, 6 runes";
  EXPECT_EQ(runePrefix("a\U0001F600b", 2), "a\U0001F600") << "never cut inside a character";
}

TEST(RuneLimitTest, FormatsEdits) {
  const RuneLimit limit{100};
  struct Case {
    const char* what;
    TextEditValue before;
    TextEditValue after;
    TextEditValue expected;
  };
  const std::string eighty = repeat("x", 80);
  const std::string hundred = repeat("x", 100);
  // In the middle paste the field holds 98 code points, so only 2 of the 5 pasted fit. The caret
  // moves from 1 to 3, and the old tail survives. In the row that starts at 110, even a deletion
  // to 109 is still over the limit and is cut to 100.
  const Case cases[] = {
      {"79 to 80 stands", at(repeat("x", 79), 79), at(eighty, 80), at(eighty, 80)},
      {"typing the 100th stands", at(repeat("x", 99), 99), at(hundred, 100), at(hundred, 100)},
      {"a paste to 120 keeps the first 100, caret at the end", at(eighty, 80), at(eighty + repeat("p", 40), 120),
       at(eighty + repeat("p", 20), 100)},
      {"typing into a full field changes nothing", at(hundred, 100), at(hundred + "y", 101), at(hundred, 100)},
      {"a paste in the middle keeps the field's own tail", at("ab" + repeat("x", 96), 1),
       at("a" + repeat("P", 5) + "b" + repeat("x", 96), 6), at("a" + repeat("P", 2) + "b" + repeat("x", 96), 3)},
      {"a text set past the limit is cut at the next edit", at(repeat("x", 110), 110), at(repeat("x", 109), 109),
       at(hundred, 100)},
      {"astral characters count once", at(repeat("\U0001F600", 99), 99), at(repeat("\U0001F600", 101), 101),
       at(repeat("\U0001F600", 100), 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TextEditValue result = limit.formatEditUpdate(c.before, c.after);
    EXPECT_EQ(result.text, c.expected.text);
    EXPECT_EQ(result.selection, c.expected.selection);
    // No row starts with a composing range, and the formatter must not add one.
    EXPECT_FALSE(result.composing.has_value());
  }

  // The whole value is compared, so an edit that fits must also keep its composing range.
  TextEditValue composing = at("abc", 3);
  composing.composing = TextRange{1, 3};
  EXPECT_EQ(limit.formatEditUpdate(at("ab", 2), composing), composing) << "within the limit the edit stands";
  EXPECT_EQ(RuneLimit{6}.formatEditUpdate(at("", 0), at(repeat("\U0001F600", 7), 7)).text, repeat("\U0001F600", 6));
}

TEST(ConfirmTextTest, ComparesTrimmedLowerCasedTexts) {
  struct Case {
    const char* typed;
    const char* word;
    bool matches;
  };
  // Both sides are trimmed, including the ideographic and no-break spaces, and case is ignored
  // beyond ASCII. Blanks inside the text count, so a doubled space fails, and so does a mere
  // beginning of the word.
  const Case cases[] = {
      {"Pixel Farm 7", "Pixel Farm 7", true},
      {"  pIXEL farm 7 \t", "Pixel Farm 7", true},
      {"Pixel Farm ", "Pixel Farm 7", false},
      {"Pixel Farm", "Pixel Farm 7", false},
      {"Pixel  Farm 7", "Pixel Farm 7", false},
      {"ANA@EXAMPLE.COM", " ana@example.com", true},
      {"\u00c9MILE", "\u00e9mile", true},
      {"\u3000Phone\u00a0", "phone", true},
      {"", "phone", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(typedConfirmationMatches(c.typed, c.word), c.matches);
  }
}

}  // namespace
}  // namespace zelvo
