// Renewing, extending, changing the term of, upgrading and refunding phones against the service double.
#include <gtest/gtest.h>

#include <functional>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "integration/state/signed_in_state.h"
#include "support/main_loop.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using models::BillingTerm;
using models::DeviceStatus;
using nlohmann::json;
using test::runTask;

const std::string kRenewAccount(fakecloud::kDemoAccountId);
// The route pattern, not a path: requests for different phones are found under it, and a script
// for it answers whichever phone is read next.
constexpr const char* kPhonePath = "/v1/devices/{phone}";

// A refund as a change whose amount the table does not look at.
Task<void> refundOf(RenewalsStore& renewals, std::string phoneId) { (void)co_await renewals.refund(std::move(phoneId)); }

// Changes to a subscription show on the phone at once and are then confirmed or put back by the
// service's answer. The tests catch that first moment in two ways: they look before the loop has
// run, or they delay the answer and move the virtual time on. The fixture adds two phones lent by
// another owner, because guests follow different rules from owners.
class AppStateRenewals : public test::SignedInState {
 protected:
  // Copies a phone of the seeded account and marks it as lent through shared_from. Automatic
  // renewal is off and the retention date lies 40 days ahead, so a refused renewal has a date to
  // put back.
  AppStateRenewals() {
    json guest = *cloud.phones().find(kRenewAccount, "ph_test");
    guest["id"] = "ph_guest";
    guest["name"] = "Lent phone";
    guest["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@zelvo.test"}};
    guest["auto_renew"] = false;
    guest["retained_until"] = fakecloud::isoFromNow(40 * 24 * 3600);
    cloud.phones().add(kRenewAccount, guest);
    // The second lent phone is a copy of the expired one, for the case where extending turns into
    // renewing.
    json lentExpired = *cloud.phones().find(kRenewAccount, "ph_expired");
    lentExpired["id"] = "ph_guest_expired";
    lentExpired["shared_from"] = {{"share_id", "sh_2"}, {"owner_email", "owner@zelvo.test"}};
    cloud.phones().add(kRenewAccount, lentExpired);
    // Has to come after both phones were added, otherwise the state would not know them and the
    // lookups by id would fail.
    runTask(state->phones().loadDevicesWhole());
  }

  RenewalsStore& renewals() { return state->renewals(); }
  // Shows the phone as the store has it at the time of the call. Values to compare with later are
  // copied out before the change.
  const models::CloudPhone& phone(const std::string& id) { return state->phones().device(id); }
  // Requests come in the order they were sent, so back() is the latest one.
  std::vector<fakecloud::Request> sent(const char* method, const char* path) const {
    return cloud.requestsTo(method, path);
  }
  // A request without the header gives an empty text, which the tests can tell from a real key.
  static std::string keyOf(const fakecloud::Request& request) {
    return request.header("idempotency-key").value_or("");
  }
  // The phone's re-read after a refusal fails, so the list shows what the store put back.
  void failNextRead() { cloud.script("GET", kPhonePath, Answer::error(503, "unavailable", "Later.", true), 1); }
};

TEST_F(AppStateRenewals, SupportedTermsAreTheEightWithServiceIds) {
  // Two months and nine months are missing here. They exist as terms but have no id at the
  // service, and a later test expects them to be refused.
  const std::vector<BillingTerm> terms = RenewalsStore::supportedTerms();
  EXPECT_EQ(terms, (std::vector<BillingTerm>{BillingTerm::day, BillingTerm::threeDays, BillingTerm::week,
                                            BillingTerm::twoWeeks, BillingTerm::month, BillingTerm::threeMonths,
                                            BillingTerm::sixMonths, BillingTerm::year}));
}

TEST_F(AppStateRenewals, RenewOptionsKeepExactTermIdsAndOnlyListPricesAbove) {
  // Five options go in and three come out. The term is read from a plain text, from an object's id
  // or from term_id. "Month" is dropped because ids are compared exactly, and "fortnight" because
  // it is unknown. A list price survives only when it is higher than the price: 2997 over 2697
  // does, 999 equal to 999 and 9000 below 9990 do not.
  const json options = json::array({
      {{"term", "month"}, {"price_cents", 999}, {"list_price_cents", 999}},
      {{"term", {{"id", "Month"}}}, {"price_cents", 999}},
      {{"term_id", "quarter"}, {"price_cents", 2697}, {"list_price_cents", 2997}},
      {{"term", "fortnight"}, {"price_cents", 500}},
      {{"term", {{"id", "year"}, {"days", 366}}}, {"days", 366}, {"price_cents", 9990}, {"list_price_cents", 9000}},
  });
  // The subscription in this answer contradicts the phone on purpose. If an own phone took it
  // over, its term would become a year and its automatic renewal would go off.
  cloud.script("GET", "/v1/devices/{phone}/subscription",
               Answer::json({{"subscription", {{"term", "year"}, {"auto_renew", false}}}, {"renew_options", options}}),
               1);
  const BillingTerm termBefore = phone("ph_work").term;
  runTask(renewals().loadRenewOptions("ph_work"));
  ASSERT_TRUE(phone("ph_work").renewOptions);
  // The days come from the option where it gives them, as with 366, and otherwise from the term,
  // as with 30 and 90.
  EXPECT_EQ(*phone("ph_work").renewOptions,
            (std::vector<models::RenewOption>{{BillingTerm::month, 30, 999, std::nullopt},
                                              {BillingTerm::threeMonths, 90, 2697, 2997},
                                              {BillingTerm::year, 366, 9990, std::nullopt}}));
  // An own phone takes nothing of the subscription from this answer.
  EXPECT_EQ(phone("ph_work").term, termBefore);
  EXPECT_TRUE(phone("ph_work").autoRenew);

  // A guest's phone takes the subscription it is shown.
  runTask(renewals().loadRenewOptions("ph_guest"));
  // The script above was used up by the first phone, so this answer comes from the double's own
  // data.
  const models::CloudPhone& guest = phone("ph_guest");
  EXPECT_FALSE(guest.autoRenew);
  EXPECT_TRUE(guest.retainedUntil);
  EXPECT_EQ(guest.renewOptions->size(), 3u);
  EXPECT_EQ(guest.renewOptions->at(1).listPriceCents, std::optional<std::int64_t>(2997));

  // An unknown phone asks nothing.
  const std::size_t reads = sent("GET", "/v1/devices/{phone}/subscription").size();
  runTask(renewals().loadRenewOptions("ph_nowhere"));
  EXPECT_EQ(sent("GET", "/v1/devices/{phone}/subscription").size(), reads);
}

TEST_F(AppStateRenewals, ARenewalShowsProvisioningAndARefusalPutsBackStatusAndRetention) {
  // Accepted: provisioning at once, then the service's truth.
  test::RunningTask renewing(renewals().renew("ph_expired"));
  EXPECT_EQ(phone("ph_expired").status, DeviceStatus::provisioning);
  ASSERT_TRUE(test::runLoopUntil([&] { return renewing.done(); }, 10s));
  renewing.result();
  EXPECT_EQ(phone("ph_expired").status, DeviceStatus::provisioning);
  EXPECT_GT(phone("ph_expired").daysLeft, 20);
  // The last read is that of the phone itself: after a renewal the store fetches it again, and the
  // remaining days come from there.
  EXPECT_EQ(sent("GET", kPhonePath).back().path, "/v1/devices/ph_expired");

  struct Case {
    const char* code;
    bool retentionBack;
  };
  // Both rows are refused with the same 402, so the code alone decides. After retention_elapsed
  // the old date no longer holds and must not come back, while the status returns in both.
  for (const Case c : {Case{"payment_required", true}, Case{"retention_elapsed", false}}) {
    SCOPED_TRACE(c.code);
    // Gives the guest's phone its retention date again before each row, as the renewal under test
    // takes it away.
    runTask(renewals().loadRenewOptions("ph_guest"));
    ASSERT_TRUE(phone("ph_guest").retainedUntil);
    const DeviceStatus status = phone("ph_guest").status;
    cloud.script("POST", "/v1/devices/{phone}/subscription/renew", Answer::error(402, c.code, "No."), 1);
    failNextRead();
    try {
      runTask(renewals().renew("ph_guest"));
      ADD_FAILURE() << "no error";
    } catch (const api::ApiException& error) {
      EXPECT_EQ(error.code(), c.code);
    }
    EXPECT_EQ(phone("ph_guest").status, status);
    EXPECT_EQ(phone("ph_guest").retainedUntil.has_value(), c.retentionBack);
  }
  // Renewing a phone that is not listed throws out_of_range before any request, unlike
  // loadRenewOptions, which returns quietly.
  EXPECT_THROW(runTask(renewals().renew("ph_nowhere")), std::out_of_range);
}

TEST_F(AppStateRenewals, ExtensionsOfOwnAndGuestPhones) {
  // An own phone shows the added days and the term at once; an empty coupon is not sent.
  const std::int64_t daysBefore = phone("ph_work").daysLeft;
  const Instant renewsBefore = phone("ph_work").renews;
  // The delay leaves time to check the values shown in advance. The answer has just a term, so the
  // added days seen below cannot have come from it.
  cloud.script("POST", "/v1/devices/{phone}/subscription/extend",
               Answer::json({{"subscription", {{"term", "month"}}}}).withDelay(200ms), 1);
  // The store counts a month as 30 days and moves both the remaining days and the renewal date by
  // that much.
  test::RunningTask own(renewals().extendBy("ph_work", BillingTerm::month, ""));
  EXPECT_EQ(phone("ph_work").daysLeft, daysBefore + 30);
  EXPECT_EQ(phone("ph_work").renews, renewsBefore + std::chrono::hours(24 * 30));
  EXPECT_EQ(phone("ph_work").term, BillingTerm::month);
  ASSERT_TRUE(untilHeld());
  virtualTime().advance(200ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return own.done(); }, 10s));
  own.result();
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/subscription/extend").back().json(), (json{{"term", "month"}}));
  runTask(renewals().extendBy("ph_work", BillingTerm::year, "SAVE10"));
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/subscription/extend").back().json(),
            (json{{"term", "year"}, {"coupon", "SAVE10"}}));

  // A guest never sends a coupon; the added days shown at once are those of its renew option.
  runTask(renewals().loadRenewOptions("ph_guest"));
  const std::int64_t guestDays = phone("ph_guest").daysLeft;
  cloud.script("POST", "/v1/devices/{phone}/subscription/extend",
               Answer::json({{"subscription", {{"term", "quarter"}}}}).withDelay(200ms), 1);
  // The coupon is passed in all the same, to show below that it is dropped from the body and does
  // not make the call fail.
  test::RunningTask extending(renewals().extendBy("ph_guest", BillingTerm::threeMonths, "SAVE10"));
  EXPECT_EQ(phone("ph_guest").daysLeft, guestDays + 90);
  ASSERT_TRUE(untilHeld());
  virtualTime().advance(200ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return extending.done(); }, 10s));
  extending.result();
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/subscription/extend").back().json(), (json{{"term", "quarter"}}));

  // A guest's expired phone is renewed instead.
  const std::size_t extensions = sent("POST", "/v1/devices/{phone}/subscription/extend").size();
  // The number of extensions stays the same and the request goes to the renew route, which also
  // explains why the phone shows as being set up afterwards.
  runTask(renewals().extendBy("ph_guest_expired", BillingTerm::year, "SAVE10"));
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/subscription/extend").size(), extensions);
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/subscription/renew").back().path,
            "/v1/devices/ph_guest_expired/subscription/renew");
  EXPECT_EQ(phone("ph_guest_expired").status, DeviceStatus::provisioning);
}

// The term is checked before anything is shown or sent. Showing it first and putting it back on
// failure would give the same values at the end, but the notice count of 0 rules that out.
TEST_F(AppStateRenewals, ATermWithoutServiceIdFailsAtOnceAndChangesNothing) {
  const models::CloudPhone before = phone("ph_work");
  int* notices = countNotifications(state->phones().changes());
  for (BillingTerm term : {BillingTerm::twoMonths, BillingTerm::nineMonths}) {
    SCOPED_TRACE(std::string(term.name()));
    try {
      runTask(renewals().setTerm("ph_work", term));
      ADD_FAILURE() << "no error";
    } catch (const api::ApiException& error) {
      EXPECT_EQ(error.code(), "invalid_term");
    }
    EXPECT_THROW(runTask(renewals().extendBy("ph_work", term)), api::ApiException);
    // A call that fails this early must not leave the phone marked as changing.
    EXPECT_FALSE(renewals().changingTerm("ph_work"));
  }
  EXPECT_EQ(*notices, 0);
  EXPECT_EQ(phone("ph_work").term, before.term);
  EXPECT_EQ(phone("ph_work").daysLeft, before.daysLeft);
  EXPECT_EQ(phone("ph_work").renews, before.renews);
  EXPECT_TRUE(sent("PATCH", "/v1/devices/{phone}/subscription").empty());
  EXPECT_TRUE(sent("POST", "/v1/devices/{phone}/subscription/extend").empty());
}

// Changing has to be counted per phone and not kept as a plain flag, because the first answer to
// arrive would clear a flag while the other change is still out.
TEST_F(AppStateRenewals, OverlappingTermChangesKeepChangingTermUntilTheLastSettles) {
  // Whichever answer comes first, the phone is still changing until the other has settled too.
  cloud.script("PATCH", "/v1/devices/{phone}/subscription",
               Answer::json({{"subscription", {{"term", "year"}, {"price_cents", 9990}}}}).withDelay(300ms), 1);
  // This request usually takes the delayed answer and the second one the double's immediate reply.
  // The checks hold whichever of the two settles first.
  test::RunningTask first(renewals().setTerm("ph_work", BillingTerm::year));
  EXPECT_EQ(phone("ph_work").term, BillingTerm::year);
  EXPECT_TRUE(renewals().changingTerm("ph_work"));
  test::RunningTask second(renewals().setTerm("ph_work", BillingTerm::threeMonths));
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done() || second.done(); }, 10s));
  // Makes sure that exactly one change has settled, without which the next check would prove
  // nothing.
  ASSERT_FALSE(first.done() && second.done());
  EXPECT_TRUE(renewals().changingTerm("ph_work"));
  ASSERT_TRUE(untilHeld());
  virtualTime().advance(300ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done() && second.done(); }, 10s));
  first.result();
  second.result();
  EXPECT_FALSE(renewals().changingTerm("ph_work"));

  // A refusal puts back the term and its price.
  const BillingTerm term = phone("ph_work").term;
  const std::int64_t price = phone("ph_work").renewalCents;
  cloud.script("PATCH", "/v1/devices/{phone}/subscription", Answer::error(402, "insufficient_balance", "No."), 1);
  failNextRead();
  EXPECT_THROW(runTask(renewals().setTerm("ph_work", BillingTerm::month)), api::ApiException);
  EXPECT_EQ(phone("ph_work").term, term);
  EXPECT_EQ(phone("ph_work").renewalCents, price);
  EXPECT_FALSE(renewals().changingTerm("ph_work"));
}

// A change whose outcome is unknown may already have been carried out and paid for. Repeating it
// under the same idempotency key lets the service recognise it, while a definite refusal frees the
// next attempt to use a new key. Five changes times eight answers make 40 combinations.
TEST_F(AppStateRenewals, EveryChangeKeepsItsKeyForTheRepeatOnlyWhileItsOutcomeIsUnknown) {
  runTask(state->catalogue().loadCatalog());
  // Quoted once and used for all attempts, so that each repeated upgrade asks for the same thing.
  const models::UpgradeOption toPro = runTask(renewals().upgradeQuote("ph_test")).options.at(0);
  const struct {
    const char* name;
    const char* method;
    const char* path;
    std::function<Task<void>()> change;
  } changes[] = {
      {"renew", "POST", "/v1/devices/{phone}/subscription/renew", [&] { return renewals().renew("ph_work"); }},
      {"extend", "POST", "/v1/devices/{phone}/subscription/extend",
       [&] { return renewals().extendBy("ph_work", BillingTerm::month); }},
      {"term", "PATCH", "/v1/devices/{phone}/subscription",
       [&] { return renewals().setTerm("ph_work", BillingTerm::year); }},
      {"upgrade", "POST", "/v1/devices/{phone}/subscription/upgrade",
       [&] { return renewals().upgrade("ph_test", toPro); }},
      {"refund", "POST", "/v1/devices/{phone}/subscription/refund",
       [&] { return refundOf(renewals(), "ph_work"); }},
  };
  // The status alone does not decide: 409 and 503 are found on both sides. A 409 still in flight
  // keeps the key and a conflict does not. A 503 without a body keeps it, and one whose code names
  // the outcome does not.
  const struct {
    const char* name;
    Answer answer;
    bool kept;
  } answers[] = {
      {"connection dropped", Answer::dropped(), true},
      {"503 without a body", Answer::empty(503), true},
      {"502 bad gateway", Answer::error(502, "bad_gateway", "Bad gateway.", true), true},
      {"500 internal", Answer::error(500, "internal", "Oops."), true},
      {"still in flight", Answer::error(409, "idempotency_in_flight", "Busy.", true), true},
      {"declined", Answer::error(402, "insufficient_balance", "No."), false},
      {"conflict", Answer::error(409, "renew_conflict", "Not now."), false},
      {"a 503 naming its outcome", Answer::error(503, "checkout_unavailable", "Off."), false},
  };
  for (const auto& change : changes) {
    for (const auto& answer : answers) {
      SCOPED_TRACE(std::string(change.name) + ", " + answer.name);
      // Scripted for one request, so the repeat below gets the double's normal answer and
      // succeeds.
      cloud.script(change.method, change.path, answer.answer, 1);
      EXPECT_THROW(runTask(change.change()), api::ApiException);
      const std::string first = keyOf(sent(change.method, change.path).back());
      // Two missing keys would compare as equal and pass for a kept one.
      ASSERT_FALSE(first.empty());
      runTask(change.change());
      EXPECT_EQ(keyOf(sent(change.method, change.path).back()) == first, answer.kept);
      // Answered: the next one is a new change.
      runTask(change.change());
      // Success ends the use of a key even where it was kept for the repeat. Otherwise a second,
      // intended renewal would be taken for the first.
      EXPECT_NE(keyOf(sent(change.method, change.path).back()), first);
    }
  }
  // A caller's own key is used as given.
  runTask(renewals().renew("ph_work", "idem_page"));
  EXPECT_EQ(keyOf(sent("POST", "/v1/devices/{phone}/subscription/renew").back()), "idem_page");
}

// The store remembers for the session what the bulk route can do. One refusal turns off mixed
// terms, another the route as a whole, and the steps here depend on running in this order.
TEST_F(AppStateRenewals, BulkRenewSwitchesAndLines) {
  const char* bulk = "/v1/devices/bulk/renew";
  // "invalid_body" without per-phone terms keeps mixed terms on; with them it turns them off.
  cloud.script("POST", bulk, Answer::error(400, "invalid_body", "No."), 1);
  EXPECT_THROW(runTask(renewals().bulkRenew({"ph_work"}, "idem_b1", BillingTerm::month)), api::ApiException);
  EXPECT_TRUE(renewals().mixedTermsInBulk());
  cloud.script("POST", bulk, Answer::error(400, "invalid_body", "No."), 1);
  // The same status and code as before, but this request had a term for a single phone, so the
  // refusal is put down to that. The bulk route itself stays in use.
  EXPECT_THROW(runTask(renewals().bulkRenew({"ph_work"}, "idem_b2", std::nullopt, {{"ph_work", BillingTerm::year}})),
               api::ApiException);
  EXPECT_FALSE(renewals().mixedTermsInBulk());
  EXPECT_TRUE(renewals().usesBulkRenew());

  // Applied and ignored lines.
  const std::size_t listReads = sent("GET", "/v1/devices").size();
  const std::size_t walletReads = sent("GET", "/v1/billing/wallet").size();
  const models::CloudPhone testBefore = phone("ph_test");
  // The four lines cover a renewal with a new subscription, a restore without one, a refused line
  // and a phone that is not in the list. The last has to be passed over without an error.
  cloud.script("POST", bulk,
               Answer::json({{"results",
                              {{{"device_id", "ph_work"}, {"ok", true}, {"kind", "renew"},
                                {"subscription", {{"term", "quarter"}, {"price_cents", 2697},
                                                  {"renews_on", fakecloud::isoFromNow(50 * 24 * 3600)}}}},
                               {{"device_id", "ph_expired"}, {"ok", true}, {"kind", "restore"}},
                               {{"device_id", "ph_test"}, {"ok", false}, {"kind", "restore"},
                                {"code", "insufficient_balance"}, {"message", "No."}},
                               {{"device_id", "ph_gone"}, {"ok", true}, {"kind", "restore"}}}}}),
               1);
  // The input has a repeated phone and a term without a service id. ph_work is sent once, and its
  // two months are left out of the terms, so the common term applies to it.
  const api::ApiBulkRenew answer = runTask(renewals().bulkRenew(
      {"ph_work", "ph_expired", "ph_work", "ph_test", "ph_gone"}, "idem_b3", BillingTerm::threeMonths,
      {{"ph_test", BillingTerm::year}, {"ph_work", BillingTerm::twoMonths}}));
  const fakecloud::Request request = sent("POST", bulk).back();
  EXPECT_EQ(request.json(), (json{{"device_ids", {"ph_work", "ph_expired", "ph_test", "ph_gone"}},
                                  {"term", "quarter"},
                                  {"terms", {{"ph_test", "year"}}}}));
  EXPECT_EQ(keyOf(request), "idem_b3");
  EXPECT_EQ(answer.results().size(), 4u);
  // A refused line does not make the call throw. Its error stays with its result, and the caller
  // has to look there.
  EXPECT_EQ(answer.results()[2].error().code(), "insufficient_balance");
  EXPECT_EQ(phone("ph_work").term, BillingTerm::threeMonths);
  EXPECT_EQ(phone("ph_work").renewalCents, 2697);
  // The date lies 50 days ahead of the moment the script was written. By now a little less is
  // left, so 49 whole days are right too.
  EXPECT_GE(phone("ph_work").daysLeft, 49);
  EXPECT_LE(phone("ph_work").daysLeft, 50);
  EXPECT_EQ(phone("ph_expired").status, DeviceStatus::provisioning);
  // The refused phone keeps both its status and its term, although a year was asked for it.
  EXPECT_EQ(phone("ph_test").status, testBefore.status);
  EXPECT_EQ(phone("ph_test").term, testBefore.term);
  // The list and the wallet are read again.
  ASSERT_TRUE(test::runLoopUntil([&] { return sent("GET", "/v1/devices").size() > listReads; }, 10s));
  ASSERT_TRUE(test::runLoopUntil([&] { return sent("GET", "/v1/billing/wallet").size() > walletReads; }, 10s));

  // A service without the bulk route.
  cloud.script("POST", bulk, Answer::empty(405), 1);
  // A 405 means that the route does not exist and turns it off, while the 400 answers above left
  // it on.
  EXPECT_THROW(runTask(renewals().bulkRenew({"ph_work"}, "idem_b4")), api::ApiException);
  EXPECT_FALSE(renewals().usesBulkRenew());
}

TEST_F(AppStateRenewals, AnUpgradeShowsAtOnceAndIsPutBackWhenRefused) {
  // The catalogue is loaded first so that the quoted plan can be found in it. The last part of the
  // test covers a plan it does not have.
  runTask(state->catalogue().loadCatalog());
  models::UpgradeQuote quote = runTask(renewals().upgradeQuote("ph_work"));
  ASSERT_EQ(quote.options.size(), 1u);
  EXPECT_EQ(quote.options[0].plan.id, "pro");
  EXPECT_EQ(quote.options[0].plan.name, "Pro");
  EXPECT_EQ(quote.options[0].dueCents, 400);
  EXPECT_DOUBLE_EQ(quote.remainingDays, 12.5);

  // Refused: plan and status come back.
  const models::CloudPhone before = phone("ph_work");
  // This copy is taken before the upgrade shows its new plan, and the refusal has to bring back
  // both plan and status from it.
  cloud.script("POST", "/v1/devices/{phone}/subscription/upgrade", Answer::error(402, "insufficient_balance", "No."),
               1);
  failNextRead();
  EXPECT_THROW(runTask(renewals().upgrade("ph_work", quote.options[0])), api::ApiException);
  EXPECT_EQ(phone("ph_work").plan.id, before.plan.id);
  EXPECT_EQ(phone("ph_work").status, before.status);
  EXPECT_FALSE(phone("ph_work").upgrading);

  // Accepted: upgrading with the new plan at once, then the phone as the service has it.
  test::RunningTask upgrading(renewals().upgrade("ph_work", quote.options[0]));
  EXPECT_EQ(phone("ph_work").status, DeviceStatus::upgrading);
  EXPECT_EQ(phone("ph_work").plan.id, "pro");
  ASSERT_TRUE(test::runLoopUntil([&] { return upgrading.done(); }, 10s));
  upgrading.result();
  EXPECT_EQ(phone("ph_work").plan.id, "pro");
  // Only the plan's id is sent. The amount due in the quote is for display and is not part of the
  // request.
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/subscription/upgrade").back().json(), (json{{"plan_id", "pro"}}));

  // An option whose plan the catalogue does not know keeps the plan that came with it.
  cloud.script("GET", "/v1/devices/{phone}/subscription/upgrade",
               Answer::json({{"options", {{{"plan", {{"id", "ultra"}, {"name", "Ultra"}, {"price_cents", 2999}}},
                                            {"due_cents", 1000}}}}}),
               1);
  quote = runTask(renewals().upgradeQuote("ph_test"));
  ASSERT_EQ(quote.options.size(), 1u);
  EXPECT_EQ(quote.options[0].plan.id, "ultra");
  EXPECT_EQ(quote.options[0].plan.name, "Ultra");
  // The scripted answer says neither whether an upgrade is possible nor which term applies. The
  // first then counts as yes, and the term is taken from the phone.
  EXPECT_TRUE(quote.upgradable);
  EXPECT_EQ(quote.term, phone("ph_test").term);
}

TEST_F(AppStateRenewals, ARefundQuotesDefaultsAndCreditsTheWallet) {
  const models::RefundQuote quote = runTask(renewals().refundQuote("ph_work"));
  ASSERT_TRUE(quote.current);
  ASSERT_EQ(quote.unused.size(), 1u);
  EXPECT_TRUE(quote.refundable);
  EXPECT_FALSE(quote.turnsOffAutoRenew);  // the quote does not say
  // The end date matches the phone's own renewal date.
  EXPECT_EQ(quote.endsOn, phone("ph_work").renews);
  EXPECT_EQ(quote.current->purchasedDays, 90);
  EXPECT_DOUBLE_EQ(quote.unused[0].remainingDays, 90);  // none given: all of it

  const std::int64_t refunded = runTask(renewals().refund("ph_work"));
  // The amount credited has to be the one the quote promised, which is the sum the user agreed to.
  EXPECT_EQ(refunded, quote.unusedRefundCents());
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/subscription/refund").back().json(), (json{{"scope", "unused"}}));
  // The balance equals the refund alone, so this also relies on the account starting with an empty
  // wallet.
  EXPECT_EQ(cloud.billing().balance(kRenewAccount), refunded);
  // The state's wallet follows through a read of its own after the refund has returned, so the
  // loop has to run until it arrives.
  ASSERT_TRUE(test::runLoopUntil([&] { return state->wallet().balanceCents() == refunded; }, 10s));
}

}  // namespace
}  // namespace zelvo
