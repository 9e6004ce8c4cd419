/*
 * Checks the text and decisions of handing phones to another account. Typed input is first checked
 * and normalised into a recipient, then the chosen carry options are put into words for the form
 * and the confirmation, and the outcome of several offers decides which phones stay selected and
 * what error is shown. Dates are worded against a fixed "now" in a fixed time zone, since phrases
 * such as "until tomorrow" depend on both. Most cases are tables whose row name appears in a
 * failure.
 */
#include "core/devices/transfer_form.h"

#include <gtest/gtest.h>

#include <map>

#include "core/api/api_exception.h"
#include "core/devices/answer_words.h"
#include "core/devices/share_form.h"

namespace zelvo::devices {
namespace {

using models::TransferCarry;

constexpr std::int64_t kHandOwnNumber = 402815937477;  // 4028 1593 7477

// Built once, on first use, so it is ready when kHandNow below is initialised through it. The rule
// string means five hours behind UTC, with daylight time from the second Sunday of March to the
// first Sunday of November, so the April dates here are four hours behind.
const TimeZone& handZone() {
  static const TimeZone zone = *TimeZone::named("EST5EDT,M3.2.0,M11.1.0");
  return zone;
}

// Takes local wall-clock time in handZone(), always in 2025.
Instant handAt(int month, int day, int hour, int minute = 0) {
  return handZone().instant({.year = 2025, .month = month, .day = day, .hour = hour, .minute = minute});
}

// Noon on 10 April, which makes 11 April at 15:05 read as "tomorrow, 3:05 PM".
const Instant kHandNow = handAt(4, 10, 12);

TEST(TransferForm, RecipientCheckOrder) {
  struct Row {
    const char* typed;
    TransferRecipient expected;
  };
  const std::string badNumber(kShareBadNumber);
  const std::string enter = "Enter the email or account number of their Zelvo Cloud account";
  // The first row loses its "#", dashes and outer spaces and comes out in groups of four. The next
  // number differs from it only in the last digit, yet is refused. The person's own number passes
  // the format check and is refused afterwards, with its own message.
  const Row rows[] = {
      {" #1234-5678-9015 ", {.recipient = "1234 5678 9015", .isAccountNumber = true}},
      // A look-alike number is named as a number, not as a missing "@".
      {"1234 5678 9016", {.error = badNumber}},
      {"#12 34", {.error = badNumber}},
      {"4028 1593 7477", {.error = "That's your own account number."}},
      {"", {.error = enter}},
      {"   ", {.error = enter}},
      {"sam.example.org", {.error = enter}},
      // Anything with an "@" goes: the service judges it, the state lower-cases it.
      {" Sam@Example ", {.recipient = "Sam@Example"}},
      {"demo@zelvo.test", {.recipient = "demo@zelvo.test"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    // Whole results are compared, so an accepted recipient must also have an empty error, and a
    // refused one must not carry a recipient.
    EXPECT_EQ(checkTransferRecipient(row.typed, kHandOwnNumber), row.expected);
  }
}

TEST(TransferForm, AccessWordsForEachKindOfKeptAccess) {
  struct Row {
    const char* name;
    TransferCarry carry;
    const char* value;
    const char* sentence;
    const char* ownerLine;
  };
  // An empty carry already includes the restart schedule and the display settings, so rows without
  // them switch them off explicitly. Seven days reads as "1 week", while 45 days stays a count.
  // Shared people are listed under what is kept, and the proxy under what goes along.
  const Row rows[] = {
      {"handed over clean", {.restartSchedule = false, .settings = false}, "No end date",
       "You will not be able to open it again.", "Only its data goes with it."},
      {"defaults", {}, "No end date", "You will not be able to open it again.",
       "Going with it: the restart schedule and the display settings."},
      {"kept without end", {.shareBack = true, .restartSchedule = false, .settings = false}, "No end date",
       "You keep access to it.", "Keeping your own access."},
      {"kept for days",
       {.proxy = true, .shareBack = true, .restartSchedule = false, .settings = false, .shareBackDays = 7}, "1 week",
       "You keep access to it for 1 week.", "Keeping your own access for 1 week. Going with it: your proxy."},
      {"kept until tomorrow",
       {.shares = true, .shareBack = true, .settings = false, .shareBackUntil = handAt(4, 11, 15, 5)},
       "Until tomorrow, 3:05 PM", "You keep access to it until tomorrow, 3:05 PM.",
       "Keeping your own access until tomorrow, 3:05 PM and the people it is shared with. Going with it: the "
       "restart schedule."},
      {"odd days", {.shares = true, .shareBack = true, .shareBackDays = 45}, "45 days",
       "You keep access to it for 45 days.",
       "Keeping your own access for 45 days and the people it is shared with. Going with it: the restart schedule "
       "and the display settings."},
  };
  // The three texts get the same carry, time and zone, so the form's value, the sentence and the
  // owner's line can't drift apart.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(keptAccessValue(row.carry, kHandNow, handZone()), row.value);
    EXPECT_EQ(keptAccessSentence(row.carry, kHandNow, handZone()), row.sentence);
    EXPECT_EQ(ownerCarryLine(row.carry, kHandNow, handZone()), row.ownerLine);
  }
  // The middle paragraph is the same sentence keptAccessSentence gives for this carry.
  EXPECT_EQ(handOverMessage(false, {.shareBack = true, .shareBackDays = 3}, kHandNow, handZone()),
            "When they accept, the phone leaves your account.\n\nYou keep access to it for 3 days.\n\nAuto-renew is "
            "switched off at transfer, so you are never charged for a phone you gave away. The offer expires after 7 "
            "days, and you can call it back until they accept.");
  // True selects the wording for several phones; only the first paragraph changes, and the one on
  // kept access still follows it.
  EXPECT_TRUE(handOverMessage(true, {}, kHandNow, handZone())
                  .starts_with("Each is a separate offer. When they accept one, that phone leaves your account.\n\n"
                               "You will not be able to open it again.\n\n"));
}

TEST(TransferForm, TitlesAndRefusals) {
  // A single phone goes by its name, or "this phone" without one. Above one, the count is used.
  EXPECT_EQ(transferTitle(1, std::string("Lab")), "Transfer Lab");
  EXPECT_EQ(transferTitle(1, std::nullopt), "Transfer this phone");
  EXPECT_EQ(transferTitle(3, std::nullopt), "Transfer 3 phones");
  EXPECT_EQ(handOverTitle(1, std::nullopt, "sam@example.org"), "Hand this phone to sam@example.org?");
  EXPECT_EQ(handOverTitle(2, std::nullopt, "4028 1593 7477"), "Hand 2 phones to 4028 1593 7477?");
  EXPECT_EQ(offeredManyText(3, "sam@example.org"), "Offered 3 phones to sam@example.org");

  const api::ApiException unknown("recipient_not_found", "No account uses that address.", false, 404);
  const api::ApiException busy("transfer_in_progress", "This phone is already being handed over.", false, 409);
  // The flag says the recipient was typed as a number, and it matters only for
  // recipient_not_found. Other codes keep the service's message, as the busy case shows.
  EXPECT_EQ(transferRefusedText(unknown, true), kNoAccountHasThatNumber);
  EXPECT_EQ(transferRefusedText(unknown, false), "No account uses that address.");
  EXPECT_EQ(transferRefusedText(busy, true), "This phone is already being handed over.");
}

TEST(TransferForm, WhatStaysAfterASendOfSeveral) {
  // The id "gone" is left out of the map on purpose, so its lookup yields nothing and its line
  // reads "A phone".
  const std::map<std::string, std::string> names{{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}};
  auto nameOf = [&](const std::string& id) -> std::optional<std::string> {
    auto it = names.find(id);
    // The optional is spelled out because nullopt and a plain string have no common type in a
    // conditional expression.
    return it == names.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  const std::vector<std::string> ids{"a", "b", "c", "gone"};
  struct Row {
    const char* name;
    ManyOffers outcome;
    AfterManyOffers after;
  };
  // Phones that were offered leave the selection; failed and untried ones stay, in their original
  // order. In the first row a, c and gone were offered, so only b remains. With shareInstead set,
  // the error is the bare message, without a phone name or heading, because it concerns the
  // recipient and not one phone.
  const Row rows[] = {
      {"one refused among offered",
       {.offered = 3, .failures = {{"b", "Busy."}}},
       {.ids = {"b"}, .error = "Offered 3. Not offered:\nBeta: Busy."}},
      {"none offered, an unlisted phone among them",
       {.failures = {{"a", "Busy."}, {"gone", "Gone."}}},
       {.ids = {"a", "gone"}, .error = "Alpha: Busy.\nA phone: Gone."}},
      {"stopped at an unknown number: the untried stay without a line",
       {.offered = 1, .failures = {{"b", std::string(kNoAccountHasThatNumber)}}, .untried = {"c", "gone"}},
       {.ids = {"b", "c", "gone"}, .error = "Offered 1. Not offered:\nBeta: " + std::string(kNoAccountHasThatNumber)}},
      {"unknown address: every phone stays",
       {.failures = {{"a", "No account uses that address."}}, .untried = {"b", "c", "gone"}, .shareInstead = true},
       {.ids = ids, .error = "No account uses that address."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(afterManyOffers(row.outcome, ids, nameOf), row.after);
  }
}

}  // namespace
}  // namespace zelvo::devices
