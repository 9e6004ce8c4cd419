/*
 * Checks what the renew page decides and says: which length is preselected, who may renew and pay,
 * how the phone stands, and what the checkout shows for price, balance, coupon and auto-renew. Two
 * builders supply the phones, one's own and one shared by its owner, and the tests change single
 * fields from there. Times count from kRenewNow and are passed in with the zone where a date is
 * shown. Several expected dates are built with Fmt, so those assertions settle which instant is
 * shown and not how a date is formatted.
 */
#include "core/checkout/renew_page.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"
#include "core/util/fmt.h"
#include "core/util/local_time.h"

namespace zelvo::checkout {
namespace {

using namespace std::chrono_literals;
using models::BillingTerm;
using models::CloudPhone;
using models::RenewLength;

// Noon UTC on March 1, 2026. The builder's phones end ten days later, on March 11, so a 30-day
// extension runs to April 10.
const Instant kRenewNow = TimeZone::utc().instant({.year = 2026, .month = 3, .day = 1, .hour = 12});

// Only the status varies. An expired phone from here still has its end ten days ahead and no
// retention date, so tests about expiry set those themselves where they matter.
CloudPhone renewPagePhone(models::DeviceStatus status = models::DeviceStatus::online) {
  CloudPhone phone;
  phone.id = "p1";
  phone.name = "Pixel";
  phone.status = status;
  phone.term = BillingTerm::month;
  phone.renews = kRenewNow + 24h * 10;
  phone.daysLeft = 10;
  phone.region.name = "Frankfurt";
  phone.android = "Android 15";
  // The week term has no saving and the month term has 10 percent, which is where the summary
  // test's savings figure comes from.
  phone.plan = {.id = "pro",
                .name = "Pro",
                .monthlyPrice = 19.99,
                .terms = {{.id = "week", .days = 7, .priceCents = 599, .listPriceCents = 599},
                          {.id = "month", .days = 30, .priceCents = 1999, .savingsPct = 10, .listPriceCents = 1999}}};
  return phone;
}

// Permission is granted and the option list is present but empty, so a test about a guest who may
// not renew has to clear canRenew.
CloudPhone renewPageGuest(models::DeviceStatus status = models::DeviceStatus::online) {
  CloudPhone phone = renewPagePhone(status);
  phone.sharedFrom = models::SharedFrom{.id = "s1", .owner = "o@example.com"};
  phone.canRenew = true;
  phone.renewOptions = std::vector<models::RenewOption>{};
  return phone;
}

// The discount is taken from the month's 1999 cents, so a total of 1499 gives 500. The duration is
// written only for a lifetime coupon and is otherwise missing from the body.
api::ApiCouponPreview couponPreview(std::int64_t total, bool lifetime = false) {
  nlohmann::json body{{"code", "SPRING"}, {"total_cents", total}, {"discount_cents", 1999 - total}};
  if (lifetime) body["duration"] = "lifetime";
  return api::ApiCouponPreview(body);
}

const RenewLength kRenewWeek{.term = BillingTerm::week, .days = 7, .priceCents = 599};
const RenewLength kRenewMonth{.term = BillingTerm::month, .days = 30, .priceCents = 1999};
const RenewLength kRenewQuarter{.term = BillingTerm::threeMonths, .days = 90, .priceCents = 4999};
// One day short of the 30-day limit for the preselected length. Its days do not match its term,
// and the test depends only on the days and on the term differing from the others.
const RenewLength kRenew29Days{.term = BillingTerm::twoWeeks, .days = 29, .priceCents = 999};

// The order of choice is the tapped term if still offered, then the phone's own term, then the
// first length of 30 days or more, then the first of all. "First" means list order: with the
// quarter listed before the month, the quarter is chosen.
TEST(RenewPage, TheChosenLength) {
  const struct {
    const char* name;
    std::vector<RenewLength> lengths;
    std::optional<BillingTerm> tapped;
    BillingTerm current;
    std::optional<BillingTerm> chosen;
  } cases[] = {
      {"no lengths", {}, BillingTerm::week, BillingTerm::month, std::nullopt},
      {"the tapped term", {kRenewWeek, kRenewMonth, kRenewQuarter}, BillingTerm::threeMonths, BillingTerm::month, BillingTerm::threeMonths},
      {"a tapped term gone after a reload", {kRenewWeek, kRenewMonth}, BillingTerm::threeMonths, BillingTerm::week, BillingTerm::week},
      {"the phone's own term", {kRenewWeek, kRenewMonth, kRenewQuarter}, std::nullopt, BillingTerm::threeMonths, BillingTerm::threeMonths},
      {"the first of 30 days or more", {kRenewWeek, kRenew29Days, kRenewQuarter, kRenewMonth}, std::nullopt, BillingTerm::year,
       BillingTerm::threeMonths},
      {"29 days are not enough: the first", {kRenewWeek, kRenew29Days}, std::nullopt, BillingTerm::year, BillingTerm::week},
  };
  for (const auto& c : cases) {
    const std::optional<RenewLength> chosen = chosenRenewLength(c.lengths, c.tapped, c.current);
    EXPECT_EQ(chosen ? std::optional(chosen->term) : std::nullopt, c.chosen) << c.name;
  }
}

// Being allowed to renew and being able to pay are separate. Paying also needs a verified address,
// a chosen length and no request under way, and an expired phone waits for a running term change
// as well.
TEST(RenewPage, WhoCanRenewAndPay) {
  CloudPhone owes = renewPageGuest(models::DeviceStatus::suspended);
  owes.suspensionReason = models::SuspensionReason::walletOwing;
  // Same status and reason as the guest phone above, but ownerOwes stays false and paying stays
  // possible, because the debt is the user's own.
  CloudPhone ownOwing = renewPagePhone(models::DeviceStatus::suspended);
  ownOwing.suspensionReason = models::SuspensionReason::walletOwing;
  CloudPhone guestNotAllowed = renewPageGuest();
  guestNotAllowed.canRenew = false;
  // Retention ended an hour ago, so there is nothing left to renew even for the owner. The next
  // phone is kept for five more days and differs from it in that alone.
  CloudPhone gone = renewPagePhone(models::DeviceStatus::expired);
  gone.retainedUntil = kRenewNow - 1h;
  CloudPhone expiredKept = renewPagePhone(models::DeviceStatus::expired);
  expiredKept.retainedUntil = kRenewNow + 24h * 5;
  // Busy and changingTerm are left at their defaults, so this is the state in which nothing holds
  // a payment back.
  const RenewPageFacts ready{.emailVerified = true, .lengthChosen = true};
  const struct {
    const char* name;
    CloudPhone phone;
    RenewPageFacts facts;
    bool ownerOwes, canRenew, canPay;
  } cases[] = {
      {"own running phone", renewPagePhone(), ready, false, true, true},
      {"unverified address", renewPagePhone(), {.lengthChosen = true}, false, true, false},
      {"no length yet", renewPagePhone(), {.emailVerified = true}, false, true, false},
      {"busy", renewPagePhone(), {.emailVerified = true, .lengthChosen = true, .busy = true}, false, true, false},
      {"a running phone's term change does not hold an extension",
       renewPagePhone(), {.emailVerified = true, .lengthChosen = true, .changingTerm = true}, false, true, true},
      {"an expired phone waits for its term change", expiredKept,
       {.emailVerified = true, .lengthChosen = true, .changingTerm = true}, false, true, false},
      {"the owner owes", owes, ready, true, false, false},
      {"own phone stopped for its balance can still be extended", ownOwing, ready, false, true, true},
      {"a guest the owner does not let renew", guestNotAllowed, ready, false, false, false},
      {"data removed", gone, ready, false, false, false},
  };
  for (const auto& c : cases) {
    const RenewPageFlags flags = renewPageFlags(c.phone, c.facts, kRenewNow);
    EXPECT_EQ(flags.ownerOwes, c.ownerOwes) << c.name;
    EXPECT_EQ(flags.canRenew, c.canRenew) << c.name;
    EXPECT_EQ(flags.canPay, c.canPay) << c.name;
  }
}

TEST(RenewPage, StandingLineAndSuspensionNotes) {
  const TimeZone utc = TimeZone::utc();
  // End and day count agree on ten days, so the line shows the time left. The second member marks
  // an error and is false here.
  EXPECT_EQ(renewStanding(renewPagePhone(), kRenewNow, utc), (RenewStanding{"10 days left", false}));
  CloudPhone expired = renewPagePhone(models::DeviceStatus::expired);
  expired.renews = kRenewNow - 24h * 2;
  expired.retainedUntil = kRenewNow + 24h * 5;
  EXPECT_EQ(renewStanding(expired, kRenewNow, utc).text,
            "Expired " + Fmt::date(expired.renews, utc) + ". Data kept until " + Fmt::date(*expired.retainedUntil, utc) + ".");
  EXPECT_TRUE(renewStanding(expired, kRenewNow, utc).error);
  // Without a retention date the data counts as removed, although it was still kept in the
  // assertion before.
  expired.retainedUntil.reset();
  EXPECT_EQ(renewStanding(expired, kRenewNow, utc).text, "Expired " + Fmt::date(expired.renews, utc) + ". Its data has been removed.");
  CloudPhone guest = renewPageGuest();
  EXPECT_EQ(renewStanding(guest, kRenewNow, utc).text, "Shared with you");
  guest.sharedFrom->expiresAt = kRenewNow + 24h * 3;
  EXPECT_EQ(renewStanding(guest, kRenewNow, utc).text, "Shared with you, your access ends " + Fmt::date(kRenewNow + 24h * 3, utc));

  CloudPhone stopped = renewPagePhone(models::DeviceStatus::suspended);
  // Suspended without a reason gives no note, since there is nothing to explain.
  EXPECT_EQ(renewSuspensionNote(stopped), std::nullopt);
  stopped.suspensionReason = models::SuspensionReason::dunningExhausted;
  EXPECT_EQ(renewSuspensionNote(stopped), "Stopped: the renewal was not paid. Renewing starts it again.");
  stopped.suspensionReason = models::SuspensionReason::walletOwing;
  EXPECT_EQ(renewSuspensionNote(stopped), "Stopped: your balance is not paid. Load your wallet and Pixel starts again "
                                          "on its own. Renewing does not restart it.");
  // Sharing alone turns the same unpaid balance into the owner's matter. The sentence about
  // loading one's own wallet would be wrong for a guest.
  stopped.sharedFrom = models::SharedFrom{.id = "s1"};
  EXPECT_EQ(renewSuspensionNote(stopped),
            "Stopped: the owner's balance is not paid. The owner needs to settle their balance first.");
  CloudPhone running = renewPagePhone();
  // The reason is ignored unless the phone is suspended, so one left on a running phone shows no
  // note.
  running.suspensionReason = models::SuspensionReason::walletOwing;
  EXPECT_EQ(renewSuspensionNote(running), std::nullopt);
}

// The panel labels its button without an amount and obeys canPay. The sheet shows the amount and
// ignores canPay: its cases pass false and are still enabled when the address is verified and the
// balance suffices.
TEST(RenewPage, DueCheckingShortAndTheButtonInBothForms) {
  const CloudPhone own = renewPagePhone();
  const CloudPhone expired = renewPagePhone(models::DeviceStatus::expired);
  const CloudPhone guest = renewPageGuest();
  // Separates three states in one column: nullopt means no wallet is offered, this marker means
  // one whose balance has not arrived, and other values are real balances. It must therefore
  // differ from every balance used below.
  constexpr std::int64_t kUnread = -1'000'000;  // the balance not read yet
  constexpr std::int64_t kNoCoupon = 0;
  // The wallet is offered unless the balance is none at all.
  const struct {
    const char* name;
    // A reference, so the phones above must live as long as the table does.
    const CloudPhone& phone;
    std::optional<std::int64_t> balance;
    bool verified, panel, canPay;
    // A total of 1499 lowers the amount due only on an own running phone. On an expired or shared
    // phone the same coupon is ignored and 1999 stays due.
    std::int64_t couponTotal;
    std::int64_t due;
    bool checking, isShort;
    // The amount due less the balance, with a negative balance counted as 0. A balance of 999
    // leaves 1000 missing, -500 leaves the full 1999, and 1500 on the expired phone leaves 499.
    std::int64_t shortfall;
    std::string label;
    bool enabled;
  } cases[] = {
      {"panel, covered", own, 5000, true, true, true, kNoCoupon, 1999, false, false, 0, "Renew", true},
      {"panel, the page cannot pay", own, 5000, true, true, false, kNoCoupon, 1999, false, false, 0, "Renew", false},
      {"panel, expired", expired, 5000, true, true, true, kNoCoupon, 1999, false, false, 0, "Renew and start", true},
      {"balance not read yet", own, kUnread, true, true, true, kNoCoupon, 1999, true, false, 0, "Checking balance…",
       false},
      {"no wallet: never checking nor short", own, std::nullopt, true, true, true, kNoCoupon, 1999, false, false, 0,
       "Renew", true},
      {"short", own, 999, true, true, true, kNoCoupon, 1999, false, true, 1000, "Renew", false},
      {"a negative balance counts as 0", own, -500, true, true, true, kNoCoupon, 1999, false, true, 1999, "Renew",
       false},
      {"sheet", own, 5000, true, false, false, kNoCoupon, 1999, false, false, 0, "Pay $19.99", true},
      {"sheet, expired", expired, 5000, true, false, false, kNoCoupon, 1999, false, false, 0, "Pay $19.99 and start",
       true},
      {"sheet, unverified", own, 5000, false, false, false, kNoCoupon, 1999, false, false, 0, "Pay $19.99", false},
      {"coupon on an own running phone", own, 1500, true, false, false, 1499, 1499, false, false, 0, "Pay $14.99",
       true},
      {"no coupon on an expired phone", expired, 1500, true, false, false, 1499, 1999, false, true, 499,
       "Pay $19.99 and start", false},
      {"no coupon on a guest's phone", guest, 5000, true, false, false, 1499, 1999, false, false, 0, "Pay $19.99",
       true},
  };
  for (const auto& c : cases) {
    RenewCheckoutFacts facts;
    facts.walletOffered = c.balance.has_value();
    // For the unread marker the field stays unset, which is what makes the page report that it is
    // still checking.
    if (c.balance && *c.balance != kUnread) facts.balanceCents = *c.balance;
    facts.emailVerified = c.verified;
    facts.panel = c.panel;
    facts.canPay = c.canPay;
    if (c.couponTotal != kNoCoupon) facts.preview = couponPreview(c.couponTotal);
    // The zone is left to its default because none of the fields checked below contains a date.
    const RenewCheckoutText text = renewCheckoutText(c.phone, kRenewMonth, facts, kRenewNow);
    EXPECT_EQ(text.dueCents, c.due) << c.name;
    EXPECT_EQ(text.checkingBalance, c.checking) << c.name;
    EXPECT_EQ(text.isShort, c.isShort) << c.name;
    EXPECT_EQ(text.shortfallCents, c.shortfall) << c.name;
    EXPECT_EQ(text.buttonLabel, c.label) << c.name;
    EXPECT_EQ(text.enabled, c.enabled) << c.name;
  }
}

TEST(RenewPage, TheSummaryLinesOfOwnExpiredAndSharedPhones) {
  const TimeZone utc = TimeZone::utc();
  const CloudPhone own = renewPagePhone();
  RenewCheckoutFacts withCoupon;
  // A lifetime coupon at 1499 cents. The 500 cents off give "-$5.00", and since it lasts, the
  // later renewals are quoted at $14.99 too and not at the plan's $19.99.
  withCoupon.preview = couponPreview(1499, true);
  RenewCheckoutText text = renewCheckoutText(own, kRenewMonth, withCoupon, kRenewNow, utc);
  EXPECT_EQ(text.couponLabel, "Coupon SPRING");
  EXPECT_EQ(text.couponValue, "-$5.00");
  EXPECT_EQ(text.lifetimeCode, "SPRING");
  // An extension is added to the phone's current end, not to now: March 11 plus 30 days is April
  // 10.
  EXPECT_EQ(text.runLine, "Runs to " + Fmt::dateLong(own.renews + 24h * 30, utc));
  EXPECT_TRUE(text.couponBox);
  EXPECT_EQ(text.autoRenewLine, "Then renews monthly at $14.99");
  EXPECT_EQ(text.autoRenewWish, true);
  EXPECT_EQ(text.facts, (std::vector<std::string>{"Frankfurt", "Android 15"}));
  EXPECT_EQ(text.head, "Pro · 1 month");
  EXPECT_EQ(text.savingsPercent, 10);

  // Turning auto-renew off replaces the price with the new end date. Left unset, as in the call
  // after this one, the choice counts as on.
  text = renewCheckoutText(own, kRenewWeek, {.autoRenewChoice = false}, kRenewNow, utc);
  EXPECT_EQ(text.autoRenewLine, "Ends " + Fmt::dateLong(own.renews + 24h * 7, utc) + ", no renewal");
  EXPECT_EQ(text.autoRenewWish, false);
  text = renewCheckoutText(own, kRenewWeek, {}, kRenewNow, utc);
  EXPECT_EQ(text.autoRenewLine, "Then renews every week at $5.99");

  const CloudPhone expired = renewPagePhone(models::DeviceStatus::expired);
  text = renewCheckoutText(expired, kRenewMonth, {}, kRenewNow, utc);
  // An expired phone counts from now, so 30 days end on March 31. The fixture's end still lies ten
  // days ahead and must not be added.
  EXPECT_EQ(text.runLine, "Starts now and runs to " + Fmt::dateLong(kRenewNow + 24h * 30, utc));
  EXPECT_FALSE(text.couponBox);
  EXPECT_TRUE(text.autoRenew);

  CloudPhone guest = renewPageGuest();
  // Access ends on March 21, before the phone's new end on April 10. The guest would pay for time
  // they can't use, hence the warning below.
  guest.sharedFrom->expiresAt = kRenewNow + 24h * 20;
  text = renewCheckoutText(guest, kRenewMonth, {}, kRenewNow, utc);
  EXPECT_EQ(text.runLine, "Phone runs to " + Fmt::dateLong(guest.renews + 24h * 30, utc) +
                              ". A gift to the owner, not refundable.");
  EXPECT_FALSE(text.couponBox);
  EXPECT_FALSE(text.autoRenew);
  // No wish at all, as opposed to false: a guest has no say over the owner's auto-renew, so there
  // is nothing to send.
  EXPECT_EQ(text.autoRenewWish, std::nullopt);
  EXPECT_EQ(text.facts, std::vector<std::string>{"Owner's phone"});
  EXPECT_EQ(text.savingsPercent, std::nullopt);
  EXPECT_EQ(text.accessWarning, "This adds time to the owner's phone. Your access still ends " +
                                    Fmt::date(kRenewNow + 24h * 20, utc) + ": ask the owner to extend it.");
  // April 30 is past the phone's new end on April 10, so the warning goes away.
  guest.sharedFrom->expiresAt = kRenewNow + 24h * 60;
  EXPECT_EQ(renewCheckoutText(guest, kRenewMonth, {}, kRenewNow, utc).accessWarning, std::nullopt);

  // 1500 against a list price of 2000 is a quarter off, hence 25. The shared length constants have
  // no list price, so this one is built here.
  const RenewLength onSale{.term = BillingTerm::month, .days = 30, .priceCents = 1500, .listPriceCents = 2000};
  EXPECT_EQ(renewCheckoutText(own, onSale, {}, kRenewNow, utc).salePercent, 25);
}

// A coupon has to bring the total below the length's 1999 cents. An equal total is refused, 1998
// is enough, and no preview means no refusal.
TEST(RenewPage, CouponRuleAndPaymentSentences) {
  EXPECT_EQ(couponRefusedText(couponPreview(1999), kRenewMonth, "Pixel", "$19.99"),
            "That code doesn't lower the price: Pixel already pays $19.99");
  // The price in the sentence is the text passed in, not the length's price: it says $14.99
  // although the length costs $19.99.
  EXPECT_EQ(couponRefusedText(couponPreview(2500), kRenewMonth, "Pixel", "$14.99"),
            "That code doesn't lower the price: Pixel already pays $14.99");
  EXPECT_EQ(couponRefusedText(couponPreview(1998), kRenewMonth, "Pixel", "$19.99"), std::nullopt);
  EXPECT_EQ(couponRefusedText(std::nullopt, kRenewMonth, "Pixel", "$19.99"), std::nullopt);

  EXPECT_EQ(renewDoneText(true, BillingTerm::month, "Pixel", ""), "Pixel renewed, starting up");
  // The added time is named when the phone was not restarted, and the note about auto-renew
  // follows as a second sentence.
  EXPECT_EQ(renewDoneText(false, BillingTerm::week, "Pixel", kAutoRenewNotChanged),
            "1 week added to Pixel. Auto-renew could not be changed");
  // The first flag decides whether there is a message at all. The same amount gives nothing when
  // it is false.
  EXPECT_EQ(renewShortMessage(false, 1999), std::nullopt);
  EXPECT_EQ(renewShortMessage(true, 1999), "Your balance does not cover $19.99. Load your own wallet first");

  // "device_suspended" is reworded for a guest only, since the text speaks of the owner's account,
  // and otherwise the service's message stays. "owner_balance_owing" gets its fixed text even with
  // the guest flag off.
  const struct {
    const char* code;
    bool guest;
    std::string text;
  } refusals[] = {
      {"owner_balance_owing", false, "The owner needs to settle their balance first."},
      {"device_suspended", true, "This phone's owner account is suspended, so it can't be renewed right now."},
      {"device_suspended", false, "The service said no."},
      {"device_expired", false, "Pixel has expired. Renew it on its own term from this page"},
      {"retention_elapsed", true,
       "Pixel's data has been removed. It can no longer be renewed. Get a new phone from the Store instead."},
      {"anything_else", false, "The service said no."},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(renewRefusalText(r.code, "The service said no.", "Pixel", r.guest), r.text) << r.code;
  }
}

}  // namespace
}  // namespace zelvo::checkout
