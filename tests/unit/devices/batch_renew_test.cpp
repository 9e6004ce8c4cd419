/*
 * Checks renewing many phones at once, from pricing to the text on the button. Each phone becomes
 * a charge with a term and a price in cents, and the charges are cut into parts that are paid
 * separately. A state object then absorbs refusals and paid results, and the view turns that
 * state, the charges and the wallet facts into titles, rows, totals and a button action. Once the
 * state holds its own charges, these are used in place of the list passed in, which is why several
 * tests pass an empty list.
 */
#include "core/devices/batch_renew.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/api/api_exception.h"

namespace zelvo::devices {
namespace {

using models::BillingTerm;
using models::CloudPhone;
using models::DeviceStatus;
using nlohmann::json;

// 2025-03-01 00:00 UTC.
const Instant kBrNow = Instant(std::chrono::seconds(1740787200));

// Without arguments the plan offers no terms, which makes the charge fall back to the supported
// list.
models::Plan brPlan(std::vector<models::TermOffer> terms = {}) {
  return models::Plan{.id = "basic", .name = "Basic", .monthlyPrice = 9.99, .terms = std::move(terms)};
}

// The plan sells just a month and a quarter, so a phone on another term needs a fallback. The
// renewal date is the fixed instant above, which makes the dates in the view predictable.
CloudPhone brPhone(std::string id, BillingTerm term = BillingTerm::month, DeviceStatus status = DeviceStatus::online) {
  return CloudPhone{.id = id, .name = "Phone " + id, .plan = brPlan({{.id = "month", .days = 30, .priceCents = 999},
                                                                    {.id = "quarter", .days = 90, .priceCents = 2697}}),
                    .status = status, .renews = kBrNow, .term = term};
}

// Each charge costs a flat 100 cents whatever its term, so the expected totals further down are
// the number of phones in dollars.
RenewalCharge brCharge(std::string id, BillingTerm term, bool expired = false) {
  return RenewalCharge{.phone = brPhone(id, term), .term = term, .cents = 100, .expired = expired};
}

// Ids are the prefix followed by a number from 0, so the first of the "w" phones is "w0".
std::vector<RenewalCharge> brMany(const std::string& prefix, std::size_t n, BillingTerm term) {
  std::vector<RenewalCharge> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(brCharge(prefix + std::to_string(i), term));
  return out;
}

// Reduces the parts to their phone counts, which shows where the cuts fall.
std::vector<std::size_t> brSizes(const std::vector<RenewalPart>& parts) {
  std::vector<std::size_t> out;
  for (const RenewalPart& part : parts) out.push_back(part.charges.size());
  return out;
}

// A phone keeps its current term when its plan offers it; otherwise the charge takes the term that
// is first, and also shortest, in the list used here. For an expired phone its own renewal price
// comes before the plan's: 2500 cents is expected, though the plan asks 2697 for the same term.
TEST(RenewalCharge, TermAndPrice) {
  CloudPhone yearly = brPhone("y", BillingTerm::year);
  CloudPhone bare = brPhone("b", BillingTerm::twoMonths);
  bare.plan = brPlan();  // no terms on offer: the supported ones stand in
  CloudPhone expired = brPhone("e", BillingTerm::threeMonths, DeviceStatus::expired);
  expired.renewalCents = 2500;
  CloudPhone expiredUnknown = brPhone("u", BillingTerm::month, DeviceStatus::expired);
  // The price without plan terms is computed from the monthly price in floating point, so it is
  // rounded to whole cents; truncating could lose a cent when the product lands just below a whole
  // number.
  const struct {
    const char* name;
    CloudPhone phone;
    BillingTerm term;
    std::int64_t cents;
    bool expired;
  } cases[] = {
      {"its own term on offer", brPhone("m"), BillingTerm::month, 999, false},
      {"a quarter from the plan's offer", brPhone("q", BillingTerm::threeMonths), BillingTerm::threeMonths, 2697, false},
      {"a term the plan no longer sells", yearly, BillingTerm::month, 999, false},
      {"a term without a service id, no plan terms", bare, BillingTerm::day, std::llround(BillingTerm(BillingTerm::day).priceIn(bare.plan) * 100), false},
      {"expired: its renewal price", expired, BillingTerm::threeMonths, 2500, true},
      {"expired without a renewal price", expiredUnknown, BillingTerm::month, 999, true},
  };
  // The supported terms stand in when the plan lists none. They do not add to a plan that has
  // terms: year is in this list, yet the yearly phone is still charged for a month because its
  // plan does not sell a year.
  const std::vector<BillingTerm> supported{BillingTerm::day, BillingTerm::month, BillingTerm::year};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RenewalCharge charge = renewalCharge(c.phone, supported);
    EXPECT_EQ(charge.term, c.term);
    EXPECT_EQ(charge.cents, c.cents);
    EXPECT_EQ(charge.expired, c.expired);
  }
}

TEST(RenewalParts, PartsNotesAndSignatures) {
  // One term, 120 phones.
  const auto oneTerm = brMany("a", 120, BillingTerm::month);
  // A part holds at most 50 phones, so 120 become 50, 50 and 20. The second argument says whether
  // one part may mix terms.
  EXPECT_EQ(brSizes(renewalParts(oneTerm, false)), (std::vector<std::size_t>{50, 50, 20}));
  EXPECT_EQ(renewalPartsNote(oneTerm, false),
            "Paid in 3 parts, up to 50 phones in each. Each part is paid in full or not at all.");

  // Two terms, 10 and 60, mixed parts refused: cut by term.
  auto twoTerms = brMany("w", 10, BillingTerm::week);
  const auto quarterly = brMany("q", 60, BillingTerm::threeMonths);
  twoTerms.insert(twoTerms.end(), quarterly.begin(), quarterly.end());
  const auto byTerm = renewalParts(twoTerms, false);
  // The 10 weekly phones fill one part and the 60 quarterly ones are cut into 50 and 10. The
  // weekly part is not topped up with quarterly phones, although it has room.
  EXPECT_EQ(brSizes(byTerm), (std::vector<std::size_t>{10, 50, 10}));
  EXPECT_EQ(byTerm[0].term, BillingTerm::week);
  EXPECT_EQ(byTerm[2].term, BillingTerm::threeMonths);
  EXPECT_FALSE(byTerm[0].mixed);
  // A part with a single term carries it in its term field, so the map of terms per phone stays
  // empty.
  EXPECT_TRUE(byTerm[0].terms().empty());
  EXPECT_EQ(renewalPartsNote(twoTerms, false),
            "Paid in 3 parts, one for each term, up to 50 phones in each. Each part is paid in full or not at all.");
  // Two terms of few phones: one part each.
  std::vector<RenewalCharge> few{brCharge("a", BillingTerm::week), brCharge("b", BillingTerm::month)};
  // The phrase about 50 phones is left out when no term is large enough to be cut.
  EXPECT_EQ(renewalPartsNote(few, false), "Paid in 2 parts, one for each term. Each part is paid in full or not at all.");

  // Mixed parts allowed: 30 phones of two terms go in one part, without a note.
  const std::vector<RenewalCharge> thirty(twoTerms.begin(), twoTerms.begin() + 30);
  const auto mixed = renewalParts(thirty, true);
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_TRUE(mixed[0].mixed);
  // A mixed part has no term of its own; terms() gives one for each phone id instead.
  EXPECT_FALSE(mixed[0].term.has_value());
  EXPECT_EQ(mixed[0].terms().size(), 30u);
  EXPECT_EQ(mixed[0].terms().at("w0"), BillingTerm::week);
  EXPECT_EQ(renewalPartsNote(thirty, true), std::nullopt);

  // Expired phones alone form one part without a term; beside others they ride with the first term.
  const std::vector<RenewalCharge> expired{brCharge("x", BillingTerm::month, true), brCharge("y", BillingTerm::year, true)};
  const auto alone = renewalParts(expired, false);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_FALSE(alone[0].term.has_value());
  // The signature starts with the part's term, so a part without one starts with a comma.
  EXPECT_EQ(alone[0].signature(), ",x,y");
  std::vector<RenewalCharge> withOthers{brCharge("x", BillingTerm::month, true), brCharge("a", BillingTerm::week),
                                        brCharge("b", BillingTerm::month)};
  const auto joined = renewalParts(withOthers, false);
  ASSERT_EQ(joined.size(), 2u);
  // The first phone that has not expired sets the first term, here week. The expired "x" joins
  // that part even though its own term is month and a month part exists, and it comes after "a"
  // although it was first in the input.
  EXPECT_EQ(joined[0].ids(), (std::vector<std::string>{"a", "x"}));
  EXPECT_EQ(joined[0].signature(), "week,a,x");
  EXPECT_EQ(joined[1].signature(), "month,b");
  // A mixed part names each term, but not an expired phone's.
  EXPECT_EQ(renewalParts(withOthers, true)[0].signature(), ",x,a=week,b=month");
  // No charges give no parts, not one empty part.
  EXPECT_TRUE(renewalParts({}, true).empty());
}

// A known code has a fixed sentence. An unknown code shows the service's message unchanged, markup
// characters included, and the general sentence appears when there is no message either.
TEST(NotRenewableReason, ByCode) {
  const struct {
    json line;
    const char* sentence;
  } cases[] = {
      {{{"code", "not_found"}}, "No longer on your account."},
      {{{"code", "owner_only"}}, "Only its owner can renew it."},
      {{{"code", "term_required"}}, "Choose a term for it on its own page."},
      {{{"code", "retention_elapsed"}}, "Expired too long ago to bring back."},
      {{{"code", "term_unavailable"}}, "Its term is no longer on sale. Renew it from its own page."},
      {{{"code", "billed_elsewhere"}}, "Paid for elsewhere, so it renews there."},
      {{{"code", "odd"}, {"message", "<b>Not today</b>"}}, "<b>Not today</b>"},
      {{{"code", "odd"}}, "Can't be renewed."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notRenewableReason(api::ApiBulkRenewLine::listOf(json::array({c.line})).at(0)), c.sentence);
  }
}

// Each refusal has to leave a readable error and the right leftovers in the state. The sentence is
// mostly chosen by code, but the throttled case has an unlisted code and is recognised by its 429
// status. An unknown code shows the service's own message.
TEST(BatchRenewState, RefusalsByCode) {
  // One line that could be renewed and two that could not: the refused count is 2, while the price
  // of "a" is still taken over.
  const json lines = json::array({{{"device_id", "a"}, {"ok", true}, {"price_cents", 1250}},
                                  {{"device_id", "b"}, {"ok", false}, {"code", "owner_only"}},
                                  {{"device_id", "c"}, {"ok", false}, {"code", "not_found"}}});
  const struct {
    const char* name;
    api::ApiException error;
    std::string text;
    std::size_t refused;
    std::optional<std::int64_t> shortfall;
    bool keyKept;
  } cases[] = {
      {"not renewable", api::ApiException("devices_not_renewable", "No.", false, 409, json{{"results", lines}}),
       "2 phones can't be renewed, so nothing was charged.", 2, std::nullopt, true},
      {"not renewable without lines", api::ApiException("devices_not_renewable", "No.", false, 409), "No.", 0,
       std::nullopt, true},
      {"short", api::ApiException("insufficient_balance", "No.", false, 402, json{{"short_cents", 1250}}),
       "Your balance is $12.50 short. Nothing was charged.", 0, 1250, true},
      {"short by how much", api::ApiException("insufficient_balance", "No.", false, 402),
       "Your balance does not cover this. Nothing was charged.", 0, std::nullopt, true},
      {"conflict", api::ApiException("renew_conflict", "No.", false, 409), "Something changed, try again.", 0,
       std::nullopt, true},
      {"throttled", api::ApiException("slow", "No.", false, 429), "Too many requests, try again shortly.", 0,
       std::nullopt, true},
      {"key conflict", api::ApiException("idempotency_conflict", "No.", false, 409),
       "This payment changed after you confirmed it. Check the total and pay again.", 0, std::nullopt, false},
      {"unverified", api::ApiException("email_not_verified", "No.", false, 403),
       "Confirm your email address before renewing.", 0, std::nullopt, true},
      {"other", api::ApiException("odd", "The service's own words.", false, 400), "The service's own words.", 0,
       std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BatchRenewState state;
    // A key already stored for this payment shows what the refusal does to it.
    state.keys["sig"] = "idem_1";
    state.readRefusal(c.error, "sig");
    EXPECT_EQ(state.error, c.text);
    EXPECT_EQ(state.refused.size(), c.refused);
    EXPECT_EQ(state.shortfall, c.shortfall);
    // The key survives a refusal so that a repeated attempt can use it again. A key conflict drops
    // it, because the service has tied that key to a different payment.
    EXPECT_EQ(state.keys.contains("sig"), c.keyKept);
    if (c.error.details() && c.error.details()->contains("results")) {
      EXPECT_EQ(state.prices.at("a"), 1250) << "an ok line's price stands";
      EXPECT_FALSE(state.prices.contains("b"));
    }
  }
}

// A response can report success for the part and still contain a failed line. That phone must land
// among the refused, with the sentence for its code, and the paid total comes to the 999 cents of
// the other one.
TEST(BatchRenewState, APaidPartsFailedLineIsNotCountedAsRenewed) {
  BatchRenewState state;
  state.charges = std::vector<RenewalCharge>{brCharge("a", BillingTerm::month), brCharge("b", BillingTerm::month)};
  const RenewalPart part{.term = BillingTerm::month, .charges = *state.charges};
  state.readPaid(part, api::ApiBulkRenew(json{
                           {"results", {{{"device_id", "a"}, {"ok", true}, {"price_cents", 999}},
                                        {{"device_id", "b"}, {"ok", false}, {"code", "retention_elapsed"}}}},
                           {"total_cents", 999}}));
  EXPECT_TRUE(state.renewed("a"));
  EXPECT_FALSE(state.renewed("b"));
  EXPECT_EQ(state.refused.at("b"), "Expired too long ago to bring back.");
  EXPECT_EQ(state.paidCents, 999);
  EXPECT_EQ(state.prices.at("a"), 999);
  // Neither the renewed "a" nor the refused "b" is due any more, so nothing is left and the batch
  // counts as done.
  EXPECT_TRUE(state.due({}).empty()) << "a refused phone is not sent again";
  EXPECT_TRUE(state.done({})) << "nothing left to pay";
}

TEST(BatchRenewView, TheButtonInEachSituation) {
  const std::vector<RenewalCharge> four{brCharge("a", BillingTerm::month), brCharge("b", BillingTerm::month),
                                        brCharge("c", BillingTerm::month), brCharge("d", BillingTerm::month)};
  // The balance of 10000 cents easily covers four charges of 100. The facts below are copies that
  // change one thing at a time.
  const BatchRenewFacts rich{.emailVerified = true, .balanceCents = 10000, .walletOffered = true, .canAddMoney = true};
  struct Case {
    const char* name;
    BatchRenewState state;
    BatchRenewFacts facts;
    std::string label;
    BatchRenewPress press;
  };
  // Gives the state its own copy of the charges before the edit, as it has once a payment has
  // begun.
  auto frozen = [&](auto edit) {
    BatchRenewState state;
    state.charges = four;
    edit(state);
    return state;
  };
  BatchRenewFacts unknown = rich;
  // An unset balance means the wallet has not been read, which is different from a balance of
  // zero.
  unknown.balanceCents.reset();
  BatchRenewFacts poor = rich;
  // Four phones cost 400 cents, so a balance of 150 is 250 short and the button offers to add
  // $2.50.
  poor.balanceCents = 150;
  BatchRenewFacts poorNoTopUp = poor;
  poorNoTopUp.canAddMoney = false;
  BatchRenewFacts unverified = rich;
  unverified.emailVerified = false;
  // A shortfall reported by the service outranks the local balance: the rich wallet covers $4.00,
  // yet the button asks for the $12.50. An unverified email keeps the price on the button but
  // disables the press.
  const Case cases[] = {
      {"ready", {}, rich, "Pay $4.00", BatchRenewPress::pay},
      {"unverified", {}, unverified, "Pay $4.00", BatchRenewPress::none},
      {"wallet not read", {}, unknown, "Checking balance…", BatchRenewPress::none},
      {"short, money can be added", {}, poor, "Add $2.50", BatchRenewPress::addMoney},
      {"short, it cannot", {}, poorNoTopUp, "Not enough on your balance", BatchRenewPress::none},
      {"the service's shortfall", frozen([](auto& s) { s.shortfall = 1250; }), rich, "Add $12.50",
       BatchRenewPress::addMoney},
      {"paying", frozen([](auto& s) { s.busy = true; }), rich, "Renewing…", BatchRenewPress::none},
      {"throttled", frozen([](auto& s) { s.busy = s.waiting = true; }), rich, "Busy, trying again in 10 seconds…",
       BatchRenewPress::none},
      {"one by one", frozen([](auto& s) {
         s.busy = s.oneByOne = true;
         // A result without text means the phone was renewed. With one of four finished, the
         // second is in progress, hence "Renewing 2 of 4".
         s.results["a"] = std::nullopt;
       }),
       rich, "Renewing 2 of 4…", BatchRenewPress::none},
      {"some refused", frozen([](auto& s) { s.refused["a"] = "No."; }), rich, "Renew the other 3 for $3.00",
       BatchRenewPress::pay},
      {"one left", frozen([](auto& s) {
         // With "a" refused and "b" and "c" renewed, only "d" is still due, at 100 cents.
         s.refused["a"] = "No.";
         s.results["b"] = s.results["c"] = std::nullopt;
       }),
       rich, "Renew the other one for $1.00", BatchRenewPress::pay},
      {"one by one, done", frozen([](auto& s) {
         // A one-by-one run that is no longer busy ends in Done, even with a phone that was not
         // tried, and no further payment is offered.
         s.oneByOne = true;
         s.results["a"] = "Not tried: the balance ran out";
       }),
       rich, "Done", BatchRenewPress::done},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRenewView view = batchRenewView(c.state, four, c.facts, TimeZone::utc());
    EXPECT_EQ(view.button, c.label);
    EXPECT_EQ(view.press, c.press);
  }
}

TEST(BatchRenewView, TitlesRowsAndTotals) {
  std::vector<RenewalCharge> shown{brCharge("a", BillingTerm::month), brCharge("b", BillingTerm::year, true),
                                   brCharge("c", BillingTerm::month)};
  const BatchRenewFacts facts{.emailVerified = false, .balanceCents = 10000, .walletOffered = true,
                              .note = "Left out: 1 shared with you."};
  BatchRenewState state;
  // The state has no charges yet, so the view is built from the list passed in.
  BatchRenewView view = batchRenewView(state, shown, facts, TimeZone::utc());
  EXPECT_EQ(view.title, "Renew 3 phones");
  EXPECT_EQ(view.subtitle, "Each for one more of its current term. An expired phone starts again.");
  EXPECT_EQ(view.note, "Left out: 1 shared with you.");
  EXPECT_TRUE(view.banner);
  ASSERT_EQ(view.rows.size(), 3u);
  // The phone renews on March 1 and its plan counts a month as 30 days, which gives March 31; a
  // calendar month would give April 1.
  EXPECT_EQ(view.rows[0].line, "1 month · runs to Mar 31");
  EXPECT_EQ(view.rows[1].line, "Expired · renews for 1 year");
  EXPECT_EQ(view.orderLabel, "Total");
  EXPECT_EQ(view.orderValue, "$3.00");
  EXPECT_TRUE(view.walletRow);
  // A single phone is named in the title instead of counted.
  EXPECT_EQ(batchRenewView(state, {shown[0]}, facts).title, "Renew Phone a");

  // After a refusal of one and a part paid for another.
  state.charges = shown;
  state.refused["b"] = "Only its owner can renew it.";
  state.results["a"] = std::nullopt;
  // A price from the service replaces the 100 cents in the charge.
  state.prices["c"] = 250;
  state.paidCents = 100;
  state.error = "1 phone can't be renewed, so nothing was charged.";
  view = batchRenewView(state, {}, facts, TimeZone::utc());
  EXPECT_EQ(view.title, "Renewed 1 of 3");
  EXPECT_EQ(view.error, state.error);
  EXPECT_EQ(view.rows[0], (BatchRenewRow{"a", "Phone a", "$1.00", "Renewed", BatchRenewTone::online}));
  EXPECT_EQ(view.rows[1], (BatchRenewRow{"b", "Phone b", std::nullopt, "Only its owner can renew it.",
                                         BatchRenewTone::error}));
  EXPECT_EQ(view.rows[2].price, "$2.50") << "the service's price";
  // Just "c" is still due, since "a" is renewed and "b" refused, so the total equals its $2.50.
  EXPECT_EQ(view.orderValue, "$2.50");

  // One by one, done, the balance ran out: paid is what the renewed phones cost.
  BatchRenewState each;
  each.charges = shown;
  each.oneByOne = each.balanceRanOut = true;
  // Empty results are successes and texts are failures, so one of the three phones was paid for.
  each.results = {{"a", std::nullopt}, {"b", "Your balance is too low."}, {"c", "Not tried: the balance ran out"}};
  BatchRenewFacts canAdd = facts;
  canAdd.canAddMoney = true;
  view = batchRenewView(each, {}, canAdd, TimeZone::utc());
  EXPECT_EQ(view.subtitle, "The balance ran out part way. Load your wallet, then renew the rest.");
  EXPECT_EQ(view.orderLabel, "Paid");
  // paidCents is not set in this state; the amount is the 100 cents charged for "a", the one
  // renewed phone.
  EXPECT_EQ(view.orderValue, "$1.00");
  EXPECT_TRUE(view.loadWallet);
  EXPECT_FALSE(view.walletRow);
  // The email is still unverified in these facts, but the banner is gone now that the run is over.
  EXPECT_FALSE(view.banner);
  EXPECT_EQ(view.rows[2].tone, BatchRenewTone::error);
}

// The count comes from the charges, as no results are recorded here. A one-by-one run leaves out
// the amount even though paidCents is set, and a single phone is called by its name.
TEST(BatchRenewDoneText, WithAndWithoutTheAmount) {
  BatchRenewState parts;
  parts.charges = std::vector<RenewalCharge>{brCharge("a", BillingTerm::month), brCharge("b", BillingTerm::month),
                                             brCharge("c", BillingTerm::month)};
  parts.paidCents = 2997;
  EXPECT_EQ(batchRenewDoneText(parts), "Renewed 3 phones for $29.97");
  parts.oneByOne = true;
  EXPECT_EQ(batchRenewDoneText(parts), "Renewed 3 phones");
  BatchRenewState one;
  one.charges = std::vector<RenewalCharge>{brCharge("w", BillingTerm::month)};
  one.paidCents = 999;
  EXPECT_EQ(batchRenewDoneText(one), "Phone w renewed for $9.99");
}

}  // namespace
}  // namespace zelvo::devices
