/*
 * Checks the sentences shown to someone who is offered a phone or opens an invite. Small helpers
 * for lists and time spans are tested first, then the offer texts built from the sender's account
 * number and the carried items, then the wording for refused requests. Dates are formatted against
 * a fixed moment and a fixed time zone passed in by the tests, so results do not depend on the
 * machine's clock or zone.
 */
#include "core/devices/answer_words.h"

#include <gtest/gtest.h>

namespace zelvo::devices {
namespace {

using models::OwnershipTransfer;
using models::TransferCarry;

// The zone is a function-local static, so it is built on first use and is ready when kAnswerNow
// below is initialised at namespace scope. The rule string gives US Eastern time, with daylight
// saving from the second Sunday in March to the first Sunday in November, so the April and May
// instants used here are four hours behind UTC.
const TimeZone& answerZone() {
  static const TimeZone zone = *TimeZone::named("EST5EDT,M3.2.0,M11.1.0");
  return zone;
}

Instant answerAt(int month, int day, int hour) {
  return answerZone().instant({.year = 2025, .month = month, .day = day, .hour = hour});
}

const Instant kAnswerNow = answerAt(4, 10, 12);

// By default the sender is an account whose number the texts print in groups of four, "4028 1593
// 7477". Passing nullopt for from gives an offer with no known sender, and nullopt for carry one
// that says nothing about what comes along.
OwnershipTransfer answerOffer(std::optional<TransferCarry> carry, std::optional<std::int64_t> from = 402815937477) {
  OwnershipTransfer offer{.id = "tr_1", .deviceId = "ph_1", .deviceName = "Lab"};
  offer.fromAccountNumber = from;
  offer.carry = carry;
  return offer;
}

// Whole weeks and months get their own unit, so 90 days reads as 3 months, while 5 days stays in
// days. forSpan returns its text with a leading space, or an empty string when access has no end,
// so it can be appended directly to a sentence.
TEST(AnswerWords, ListsAndSpans) {
  EXPECT_EQ(listedItems({}), "");
  EXPECT_EQ(listedItems({"its proxy"}), "its proxy");
  EXPECT_EQ(listedItems({"its proxy", "its display settings"}), "its proxy and its display settings");
  EXPECT_EQ(listedItems({"a", "b", "c"}), "a, b and c");
  EXPECT_EQ(spanLabel(1), "1 day");
  EXPECT_EQ(spanLabel(7), "1 week");
  EXPECT_EQ(spanLabel(90), "3 months");
  EXPECT_EQ(spanLabel(5), "5 days");
  EXPECT_EQ(forSpan({.shareBack = true}, kAnswerNow, answerZone()), "");
  EXPECT_EQ(forSpan({.shareBack = true, .shareBackDays = 30}, kAnswerNow, answerZone()), " for 1 month");
  EXPECT_EQ(forSpan({.shareBack = true, .shareBackUntil = answerAt(5, 2, 9)}, kAnswerNow, answerZone()),
            " until May 2, 2025");
}

// Carry fields that a case leaves out matter: the restart schedule and display settings are
// carried unless switched off, while the proxy, shares and the sender's own access have to be
// switched on.
TEST(AnswerWords, AnOffersSentencesFollowWhoSendsItAndWhatComesWithIt) {
  const TransferCarry back7{.shareBack = true, .shareBackDays = 7};
  const TransferCarry both{.shares = true, .shareBack = true, .shareBackUntil = answerAt(5, 2, 9)};
  struct Case {
    const char* name;
    OwnershipTransfer offer;
    std::string headline, access, note;
    bool warns;
  } cases[] = {
      {"no sender, no carry", answerOffer(std::nullopt, std::nullopt), "Lab is being handed over to you",
       "This is a hand-over, not a share: they lose access completely.", "", false},
      {"sender keeps access for a week", answerOffer(back7), "Account 4028 1593 7477 is giving you Lab",
       "A hand-over, but account 4028 1593 7477 keeps access to it for 1 week.",
       "Account 4028 1593 7477 keeps access to this phone for 1 week. Also coming with it: its restart schedule and "
       "its display settings.",
       true},
      {"shares and the sender until a date", answerOffer(both), "Account 4028 1593 7477 is giving you Lab",
       "A hand-over, but not a clean one: account 4028 1593 7477 keeps access until May 2, 2025, and so do the "
       "people it is shared with.",
       "Account 4028 1593 7477 keeps access to this phone until May 2, 2025. The people it is shared with keep their "
       "access. Also coming with it: its restart schedule and its display settings.",
       true},
      {"only shares, no sender",
       answerOffer(TransferCarry{.shares = true, .restartSchedule = false, .settings = false}, std::nullopt),
       "Lab is being handed over to you", "A hand-over, but the people it is shared with keep access.",
       "The people it is shared with keep their access.", true},
      {"proxy and settings", answerOffer(TransferCarry{.proxy = true, .restartSchedule = false}),
       "Account 4028 1593 7477 is giving you Lab", "This is a hand-over, not a share: they lose access completely.",
       "Also coming with it: its proxy and its display settings.", false},
      {"nothing carried", answerOffer(TransferCarry{.restartSchedule = false, .settings = false}),
       "Account 4028 1593 7477 is giving you Lab", "This is a hand-over, not a share: they lose access completely.", "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offerHeadline(c.offer), c.headline);
    EXPECT_EQ(accessLine(c.offer, kAnswerNow, answerZone()), c.access);
    EXPECT_EQ(carryNote(c.offer, kAnswerNow, answerZone()), c.note);
    // The warning depends on people keeping access, either the sender or those the phone is shared
    // with. Carrying a proxy or settings alone does not raise it.
    EXPECT_EQ(offerKeepsAccess(c.offer), c.warns);
  }
  EXPECT_EQ(handOverLine(answerOffer(std::nullopt, std::nullopt)), "This phone is being handed over to you for good.");
  EXPECT_EQ(handOverLine(answerOffer(std::nullopt)), "Account 4028 1593 7477 hands the phone over for good.");
}

// The same refusal is worded differently by each function: an expired invite yields three
// different sentences. Codes without a sentence of their own, such as rate_limited here, fall
// through to the message in the exception.
TEST(AnswerWords, RefusalsSayWhatTheServiceMeant) {
  const api::ApiException expired("invite_expired", "Gone", false, 410);
  const api::ApiException unverified("email_not_verified", "Verify", false, 403);
  const api::ApiException mismatch("invite_email_mismatch", "Other", false, 403);
  const api::ApiException notFound("not_found", "No such invite", false, 404);
  // This has the same 404 status as the case above but not the not_found code, so it is read as a
  // server without sharing, not as a dead link.
  const api::ApiException missing("unknown", "Not Found", false, 404);
  const api::ApiException other("rate_limited", "Slow down", true, 429);
  EXPECT_EQ(invitationRefusedText(expired), "This invite has expired. Ask the owner to share it again");
  EXPECT_EQ(invitationRefusedText(unverified), "Confirm your email address first (Account → Security)");
  EXPECT_EQ(invitationRefusedText(other), "Slow down");
  EXPECT_EQ(inviteReadRefusedText(expired), "This invite link has expired");
  EXPECT_EQ(inviteReadRefusedText(notFound), "This invite link isn't valid any more");
  EXPECT_EQ(inviteReadRefusedText(missing), "Sharing isn't available on this server yet");
  EXPECT_EQ(inviteReadRefusedText(other), "Slow down");
  EXPECT_EQ(inviteAcceptRefusedText(mismatch),
            "This invite was sent to a different account. Sign in with that account to accept it.");
  EXPECT_EQ(inviteAcceptRefusedText(unverified), "Confirm your email address first (Account → Security).");
  EXPECT_EQ(inviteAcceptRefusedText(expired), "This invite has expired.");
  EXPECT_EQ(inviteAcceptRefusedText(other), "Slow down");
}

}  // namespace
}  // namespace zelvo::devices
