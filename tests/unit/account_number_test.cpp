/*
 * Checks how typed account numbers are read, printed and recognised. Tables of input go through
 * parse and looksLikeOne, and the text from format is fed back to parse to show that the two
 * agree.
 */
#include "core/util/account_number.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// The rows of 11 or 13 digits and the one with a leading zero have a valid check digit, so they
// can fail only on length or first digit. For 123456789015 the Luhn sum is 50, a multiple of 10;
// with a final 2 it is 47.
TEST(AccountNumber, ParsesReasonableTyping) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"123456789015", 123456789015},
      {"#1234-5678 9015", 123456789015},
      {"  1234 5678 9015\t", 123456789015},
      {"1234\u00A05678\u00A09015", 123456789015},  // no-break spaces from a pasted text
      {"123456789012", std::nullopt},              // wrong check digit
      {"#1234-5678 9012", std::nullopt},
      {"12345678903", std::nullopt},    // 11 digits, check digit valid
      {"1234567890128", std::nullopt},  // 13 digits, check digit valid
      {"023456789017", std::nullopt},   // leading zero, check digit valid
      {"##123456789015", std::nullopt},
      {"1234a5678 9015", std::nullopt},
      {"1234_5678_9015", std::nullopt},
      {"", std::nullopt},
      {"\xFF\xFE", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(AccountNumber::parse(text), expected);
  }
}

// Groups are counted from the left, so a short group comes last: 12345 gives "1234 5". Neither
// twelve digits nor a valid check digit is needed here.
TEST(AccountNumber, FormatsInGroupsOfFour) {
  EXPECT_EQ(AccountNumber::format(123456789015), "1234 5678 9015");
  EXPECT_EQ(AccountNumber::format(12345), "1234 5");
  EXPECT_EQ(AccountNumber::format(1234), "1234");
  EXPECT_EQ(AccountNumber::format(0), "0");
  EXPECT_EQ(AccountNumber::parse(AccountNumber::format(123456789015)), 123456789015);
}

// Looser than parse: "# 12" passes although it is far too short. At least one digit is required,
// and a # after the first digit refuses the text.
TEST(AccountNumber, LooksLikeOne) {
  const std::pair<const char*, bool> cases[] = {
      {"# 12", true},   {"1234-5678", true}, {"  42  ", true}, {"#1234 5678 9015", true}, {"", false},
      {"   ", false},   {"#", false},        {"# -", false},   {"a@b.example", false},    {"12a", false},
      {"12#34", false}, {"+1234", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(AccountNumber::looksLikeOne(text), expected);
  }
}

TEST(AccountNumber, LuhnCheck) {
  EXPECT_TRUE(AccountNumber::luhnValid("123456789015"));
  EXPECT_TRUE(AccountNumber::luhnValid("4539578763621486"));
  EXPECT_FALSE(AccountNumber::luhnValid("4539578763621487"));
  EXPECT_FALSE(AccountNumber::luhnValid(""));
  EXPECT_FALSE(AccountNumber::luhnValid("12a"));
}

}  // namespace
}  // namespace zelvo
