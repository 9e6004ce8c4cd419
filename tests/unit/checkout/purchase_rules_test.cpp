/*
 * Checks how a purchase and a coupon check react to what the service answers. The tests cover the
 * keys an order carries, the mapping from an error to toast, follow-up and key handling, the text
 * for an order that stopped halfway, and the state of the coupon box. Errors are built locally and
 * answers are handed in by the test, so nothing is sent. The coupon tests rely on generations: a
 * check started by apply() returns a number, and its answer counts only while that number is
 * current.
 */
#include "core/checkout/purchase_rules.h"

#include <gtest/gtest.h>

#include "core/api/api_exception.h"

namespace zelvo::checkout {
namespace {

using api::ApiException;
using FollowUp = PurchaseRefusal::FollowUp;

// The default message is one that no expected text contains. A case that relies on it fails if the
// service's message leaks through where fixed wording belongs.
ApiException refusal(const std::string& code, int status = 400, const std::string& message = "Service says no.") {
  return ApiException(code, message, false, status);
}

// A retry must carry the keys of the first attempt, so that the service can recognise a repeat and
// not create the phones twice.
TEST(PurchaseKeys, AnOrderKeepsItsKeysAndGrowsThemForMorePhones) {
  // Counts how often a key is made, so the names show whether one was reused or newly generated.
  // It is captured by reference and has to outlive keys.
  int made = 0;
  PurchaseKeys keys([&made] { return "k" + std::to_string(++made); });
  EXPECT_EQ(keys.forOrder(2), (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(keys.forOrder(2), (std::vector<std::string>{"k1", "k2"})) << "the same order again";
  // Growing from two phones to three makes one new key and leaves the first two in place.
  EXPECT_EQ(keys.forOrder(3), (std::vector<std::string>{"k1", "k2", "k3"})) << "kept keys stay";
  keys.forget();
  // The answer is k4 and not k1: after forget() a new key is generated and no earlier one comes
  // back.
  EXPECT_EQ(keys.forOrder(1), (std::vector<std::string>{"k4"}));
}

TEST(PurchaseRefusals, EachRefusalHasItsFollowUpToastKeysAndEnd) {
  // Shared by region_unavailable and capacity_unavailable. The latter arrives with status 503, so
  // its code has to be looked at before the status.
  const std::string regionText = "No capacity in that region right now. Nothing was charged. Pick another one";
  const std::string offerText = "This offer isn't available on your account.";
  const struct {
    ApiException error;
    // True where the next attempt has to be a new order under new keys. After a lost connection
    // they are kept, since the first request may have arrived.
    bool forgetKeys;
    FollowUp followUp;
    // Empty for a low balance, where the top-up follow-up stands in for a message. Codes without
    // fixed wording show the service's own text. The rate limit is recognised by code or by
    // status: rate_limited with 400 and slow_down with 429 read the same.
    std::optional<std::string> toast;
    bool tryAgain;
    PurchaseEnd end;
  } cases[] = {
      {refusal("insufficient_balance", 402), true, FollowUp::topUp, std::nullopt, false, PurchaseEnd::refused},
      {refusal("region_unavailable", 409), true, FollowUp::refreshRegions, regionText, false,
       PurchaseEnd::regionSoldOut},
      {refusal("capacity_unavailable", 503), true, FollowUp::refreshRegions, regionText, false,
       PurchaseEnd::regionSoldOut},
      {refusal("offer_not_available"), true, FollowUp::offerRefused, offerText, false, PurchaseEnd::refused},
      {refusal("free_trial_used"), true, FollowUp::freeTrialRefused, offerText, false, PurchaseEnd::refused},
      {refusal("free_trial_app_only", 403, "Get it in the app."), true, FollowUp::reloadOffers, "Get it in the app.",
       false, PurchaseEnd::refused},
      {refusal("trial_capacity"), true, FollowUp::none,
       "Free phones are paused in this region right now. Try another region or later.", false, PurchaseEnd::refused},
      {refusal("idempotency_conflict", 409, "Key reused."), true, FollowUp::none, "Key reused.", false,
       PurchaseEnd::refused},
      {refusal("card_payments_disabled", 403, "Cards are off."), false, FollowUp::none, "Cards are off.", false,
       PurchaseEnd::refused},
      {refusal("play_payments_disabled", 403, "Play is off."), false, FollowUp::none, "Play is off.", false,
       PurchaseEnd::refused},
      {refusal("device_limit_reached", 403), false, FollowUp::none,
       "You've reached the phone limit. Contact support", false, PurchaseEnd::refused},
      {refusal("invalid_offer"), false, FollowUp::none, "This offer couldn't be claimed. Nothing was made.", false,
       PurchaseEnd::refused},
      {refusal("rate_limited", 400), false, FollowUp::none, "Too many requests, try again shortly.", false,
       PurchaseEnd::refused},
      {refusal("slow_down", 429), false, FollowUp::none, "Too many requests, try again shortly.", false,
       PurchaseEnd::refused},
      {refusal("network", 0, "No connection."), false, FollowUp::none, "No connection.", true, PurchaseEnd::refused},
      {refusal("unknown", 500, "Broke."), false, FollowUp::none, "Broke.", false, PurchaseEnd::refused},
  };
  for (const auto& c : cases) {
    // Adds code and status to failures in this round, as the table has no name column.
    SCOPED_TRACE(c.error.code() + " " + std::to_string(c.error.status()));
    const PurchaseRefusal got = purchaseRefusal(c.error);
    EXPECT_EQ(got.forgetKeys, c.forgetKeys);
    EXPECT_EQ(got.followUp, c.followUp);
    EXPECT_EQ(got.toast, c.toast);
    EXPECT_EQ(got.tryAgain, c.tryAgain);
    EXPECT_EQ(got.end, c.end);
  }
}

// A lost connection, a request still in flight and a server error with an unknown code leave the
// next phone's fate open, so the text must not promise that nothing was charged.
// capacity_unavailable is also a 503, but its code is known and counts as a definite no.
TEST(PurchaseRefusals, APartialOrderSaysNothingWasChargedOnlyAfterADefiniteAnswer) {
  const std::string lost = "1 of 3 phones created. No answer came for the next one, so it may have been made: "
                           "check the phone list.";
  const struct {
    ApiException stop;
    std::string text;
  } cases[] = {
      {refusal("network", 0, "No connection."), lost},
      {refusal("idempotency_in_flight", 409, "Still working."), lost},
      {refusal("bad_gateway", 502, "Bad gateway."), lost},
      {refusal("overloaded", 503, "Busy."), lost},  // a 5xx without a code the purchase knows
      {refusal("device_limit_reached", 403, "Limit."),
       "1 of 3 phones created. Nothing was charged for the rest: Limit."},
      {refusal("capacity_unavailable", 503, "Full."), "1 of 3 phones created. Nothing was charged for the rest: Full."},
      {refusal("insufficient_balance", 402, "Too low."),
       "1 of 3 phones created. Nothing was charged for the rest: Too low."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop.code());
    // One phone of three was made before the stop, the counts that open each expected text.
    EXPECT_EQ(partialPurchaseText(1, 3, c.stop), c.text);
  }
}

TEST(PurchaseRefusals, TheAnnouncementNamesOnePhoneOrCountsSeveral) {
  EXPECT_EQ(purchaseAnnouncement({"Pro 4"}), "Purchase complete. Pro 4 is being set up");
  EXPECT_EQ(purchaseAnnouncement({"Pro 4", "Pro 5"}), "Purchase complete. 2 phones are being set up");
}

TEST(CouponCheck, BlanksAreNotSentAndACodeIsSentTrimmed) {
  CouponCheck box;
  // Spaces and tabs alone count as empty: no check starts, the box is not left checking, and the
  // error is set at once.
  EXPECT_FALSE(box.apply("   \t"));
  EXPECT_EQ(box.error(), std::optional<std::string>("Enter a code."));
  EXPECT_FALSE(box.checking());
  const auto started = box.apply("  SPRING  ");
  // The lines below dereference the result, so the test stops here if no check was started.
  ASSERT_TRUE(started);
  EXPECT_EQ(started->code, "SPRING");
  EXPECT_TRUE(box.checking());
  EXPECT_FALSE(box.error()) << "a new check clears the error";
}

// Answers can arrive after the user has moved on. Both accepted() and refused() return false for
// an outdated generation and leave the box as it is.
TEST(CouponCheck, OnlyTheNewestCheckCounts) {
  const ApiException used = refusal("coupon_used", 409);
  {
    SCOPED_TRACE("an edit during a check");
    CouponCheck box;
    const auto first = box.apply("A");
    // Editing ends the running check, so its late answer is ignored either way, and the refusal
    // leaves no error behind.
    box.edited();
    EXPECT_FALSE(box.checking()) << "the button is usable again";
    EXPECT_FALSE(box.accepted(first->generation));
    EXPECT_FALSE(box.refused(first->generation, used));
    EXPECT_FALSE(box.error());
  }
  {
    SCOPED_TRACE("another plan or term keeps the error");
    CouponCheck box;
    const auto first = box.apply("A");
    ASSERT_TRUE(box.refused(first->generation, used));
    const auto second = box.apply("B");
    // Drops check B, whose apply() had already cleared the first error. That is why an empty code
    // is applied next: it sets a new error, which the second forget() must keep.
    box.forget();
    EXPECT_FALSE(box.accepted(second->generation));
    box.apply("");
    box.forget();
    EXPECT_EQ(box.error(), std::optional<std::string>("Enter a code."));
  }
  {
    SCOPED_TRACE("Enter during a check");
    CouponCheck box;
    const auto first = box.apply("A");
    // Starting B outdates A. The late answer for A must not end the checking state, which lasts
    // until B is answered.
    const auto second = box.apply("B");
    EXPECT_FALSE(box.accepted(first->generation));
    EXPECT_TRUE(box.checking());
    EXPECT_TRUE(box.accepted(second->generation));
    EXPECT_FALSE(box.checking());
  }
  {
    SCOPED_TRACE("an edit without error or check changes nothing");
    CouponCheck box;
    // With nothing to cancel or clear, edited() must not advance the generation.
    const std::uint64_t before = box.generation();
    box.edited();
    EXPECT_EQ(box.generation(), before);
  }
}

// A 404 with code "unknown" is read as a server without coupons. Neither half is enough alone:
// "not_found" with 404 and "unknown" with 500 both keep the service's message.
TEST(CouponCheck, RefusalsAreWorded) {
  const struct {
    ApiException error;
    std::string text;
  } cases[] = {
      {refusal("coupon_invalid"), "That code isn't valid."},
      {refusal("coupon_expired", 410), "That code has expired."},
      {refusal("coupon_used", 409), "That code has already been used."},
      {refusal("coupon_not_applicable", 422), "That code doesn't apply to this plan or term."},
      {refusal("unknown", 404, "Not found."), "Coupons aren't available on this server yet."},
      {refusal("not_found", 404, "No such thing."), "No such thing."},
      {refusal("unknown", 500, "Broke."), "Broke."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.code());
    EXPECT_EQ(couponRefusalText(c.error), c.text);
  }
}

}  // namespace
}  // namespace zelvo::checkout
