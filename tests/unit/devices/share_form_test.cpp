/*
 * Checks the words and input rules of the form for sharing phones. What a user types becomes
 * either a tidy recipient or one error sentence, a refusal from the service becomes a sentence
 * chosen by its code, and small helpers word the title, the button and the invite text.
 */
#include "core/devices/share_form.h"

#include <gtest/gtest.h>

#include "core/api/api_exception.h"

namespace zelvo::devices {
namespace {

constexpr std::int64_t kOwnNumber = 402815937477;  // 4028 1593 7477
// Mixed case on purpose of the comparison: a row below types the same address in other letters and
// must still be caught as one's own.
constexpr std::string_view kOwnEmail = "Demo@Zelvo.test";

TEST(ShareForm, RecipientCheck) {
  struct Row {
    const char* typed;
    std::optional<std::string> recipient;
    std::optional<std::string> error;
  };
  const std::string badNumber(kShareBadNumber);
  // Each row yields a recipient or an error, not both. Numbers lose the #, spaces and hyphens and
  // come back in groups of four, while an address is trimmed but keeps its capitals. Input of
  // digits alone gets the number error, as 1234 5678 does with eight digits; other bad input gets
  // the general one.
  const Row rows[] = {
      {"  #1234 5678 9015 ", "1234 5678 9015", {}},
      {"1234-5678-9015", "1234 5678 9015", {}},
      {"123456789015", "1234 5678 9015", {}},
      {"123456789016", {}, badNumber},  // wrong check digit
      {"1234 5678", {}, badNumber},
      {"4028 1593 7477", {}, "That's your own account number."},
      {"demo@zelvo.TEST", {}, "That's your own address."},
      {" Sam@Example.org ", "Sam@Example.org", {}},
      {"sam@localhost", {}, "Enter an email address or an account number."},
      {"sam@example.", {}, "Enter an email address or an account number."},
      {"sam @example.org", {}, "Enter an email address or an account number."},
      {"a@b@example.org", {}, "Enter an email address or an account number."},
      {"", {}, "Enter an email address or an account number."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(checkShareRecipient(row.typed, kOwnNumber, kOwnEmail), (ShareRecipient{row.recipient, row.error}));
  }
  // Not signed in with a number or an address yet: nothing counts as one's own.
  EXPECT_EQ(checkShareRecipient("4028 1593 7477", std::nullopt, "").recipient, "4028 1593 7477");
}

TEST(ShareForm, RefusalSentencesForOneAndForSeveral) {
  struct Row {
    const char* code;
    const char* one;
    const char* several;
  };
  // Only the limit and expiry sentences differ when several phones are shared. A code without its
  // own sentence falls back to the service's message.
  const Row rows[] = {
      {"already_shared", "Already shared with sam@example.org.", "Already shared with sam@example.org."},
      {"share_limit_reached", "This phone is shared with as many people as it can be.",
       "Shared with as many people as it can be."},
      {"cannot_share_with_self", "That's you.", "That's you."},
      {"device_expired", "Renew this phone before sharing it.", "Renew it before sharing it."},
      {"invalid_account_number", "Check the account number: 12 digits, as shown under Account.",
       "Check the account number: 12 digits, as shown under Account."},
      {"recipient_not_found", "No account has that number. Check it with them.",
       "No account has that number. Check it with them."},
      {"something_else", "The service says no.", "The service says no."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const api::ApiException error(row.code, "The service says no.", false, 409);
    EXPECT_EQ(shareRefusedText(error, "sam@example.org"), row.one);
    EXPECT_EQ(shareRefusedText(error, "sam@example.org", true), row.several);
  }
}

TEST(ShareForm, TitleButtonAndLinkWords) {
  EXPECT_EQ(shareSubject(1, "Work"), "Work");
  EXPECT_EQ(shareSubject(1, std::nullopt), "this phone");
  EXPECT_EQ(shareSubject(3, std::nullopt), "3 phones");
  EXPECT_EQ(shareSendLabel(false, false, 3, 0), "Send invite");
  EXPECT_EQ(shareSendLabel(true, false, 1, 0), "Sending…");
  // The count is printed as given, and only for more than one phone. Waiting to retry takes
  // precedence over it, as the next line shows with the same numbers.
  EXPECT_EQ(shareSendLabel(true, false, 3, 1), "Sending 1 of 3…");
  EXPECT_EQ(shareSendLabel(true, true, 3, 1), "Busy, trying again in 10 seconds…");
  EXPECT_EQ(inviteLinkText("Work", "https://zelvo.test/i/inv_1"),
            "I shared my phone \"Work\" with you on Zelvo Cloud. Open this link to use it: https://zelvo.test/i/inv_1");
  const TimeZone utc = TimeZone::utc();
  EXPECT_EQ(inviteSentLine(std::nullopt, Instant{}, utc),
            "No end date. Emails can be slow, so the same link is here if you want to send it yourself.");
}

}  // namespace
}  // namespace zelvo::devices
