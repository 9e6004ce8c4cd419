// The bulk renew sheet over the service double: paying in parts from the multi-phone menu's entry, a lost answer
// repeated under its key and charged once, refusals read line by line, a mixed part cut again by term, a throttled
// part, one phone at a time where the bulk route is missing, and what stops the payment before it starts.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../auth/auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/devices/batch_split.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/motion.h"
#include "ui/screens/devices/batch_actions.h"
#include "ui/screens/devices/batch_renew_sheet.h"
#include "ui/screens/wallet/add_money_sheet.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;

// Drives the sheet as a user would. `start()` funds and signs in an account, `open()` runs the
// multi-phone renew action and waits for the sheet, and `press()` clicks its main button. A test
// then checks the view's texts, the requests the double recorded and the wallet balance. `start()`
// has to come before `open()`, which needs the opener page. Answers set with `cloud.script`
// replace the double's own, and where a count is given they run out after that many requests, so
// later ones get the double's usual answer. Amounts are in cents.
const std::string kBrOwner(fakecloud::kDemoAccountId);
constexpr const char* kBulkRoute = "/v1/devices/bulk/renew";
constexpr const char* kExtendRoute = "/v1/devices/{phone}/subscription/extend";
// The order matters: the tests expect rows and `device_ids` in the order the ids were handed over,
// so `ph_expired` is row 3.
const std::vector<std::string> kFour{"ph_work", "ph_social", "ph_test", "ph_expired"};

class BatchRenewSheetTest : public AppWindowFixture {
 protected:
  // Motion is off so that no test has to wait for a transition. The page table is cleared before
  // it is filled, so nothing registered earlier stays in it.
  BatchRenewSheetTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::definePages();
  }
  // Runs while the fixture base still exists. Replacing the routes drops any sheet a failed test
  // left open, and draining the loop lets its pending work finish before the page table is
  // emptied. Motion and palette outlive a single test, so both are put back here; some tests
  // switch to the light palette.
  ~BatchRenewSheetTest() override {
    ui::Toast::dismiss();
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::Pages::clear();
    ui::setMotionEnabled(true);
    ui::applyPalette(theme::AppPalette::dark());
  }

  // Signs in with `balance` in the wallet and a blank page to open the sheet from.
  void start(std::int64_t balance = 100000, bool verified = true) {
    // Set before signing in, so that the session starts with the unverified address.
    if (!verified) cloud.accounts().find(kBrOwner)->extra["email_verified"] = false;
    // Credits the difference, so the wallet ends at `balance` whatever the seed put there. With
    // 30000 seeded and 100000 wanted, 70000 is added.
    cloud.billing().credit(kBrOwner, balance - cloud.billing().balance(kBrOwner));
    signInDemo();
    // Waits for the catalogue here, so that a sheet opened later does not race its loading.
    runTask(state->catalogue().ensureCatalogue());
    auto from = std::make_unique<Gtk::Box>();
    // Taken before the move, because the page then belongs to the navigator. The pointer holds as
    // long as that page stays on the stack.
    opener = from.get();
    openPage(std::move(from));
  }
  // Opens the sheet as the multi-phone menu's Renew does.
  ui::BatchRenewSheet* open(std::vector<std::string> ids, bool waitForBalance = true) {
    // Spawned instead of run to its end, so that the test keeps control while the sheet is open.
    spawn("test", "renew", ui::runBatchAction(*opener, devices::BatchAction::renew, std::move(ids), {}));
    ui::BatchRenewSheet* sheet = waitForSheet<ui::BatchRenewSheet>(navigator);
    if (sheet && waitForBalance) {
      // `rfind("Pay ", 0) == 0` means "starts with": a search from position 0 can match nowhere
      // else. The button gets this text after the balance is known. `EXPECT` is used because
      // `ASSERT` needs a function returning void.
      EXPECT_TRUE(runLoopUntil([&] { return sheet->view() && sheet->view()->button.rfind("Pay ", 0) == 0; }));
    }
    drainLoop();
    ::zelvo::test::settle(window);
    return sheet;
  }
  // A click needs a place on screen, so this waits until the button is mapped and laid out; GTK
  // reports a width of 1 before the first layout. A failed `ASSERT` leaves this helper but not the
  // test that called it.
  void press(ui::BatchRenewSheet& sheet) {
    ASSERT_TRUE(runLoopUntil([&] { return sheet.button()->get_mapped() && sheet.button()->get_allocated_width() > 1; }));
    ::zelvo::test::settle(window);
    clickMiddleOf(window, *sheet.button());
    drainLoop();
  }
  // After a closing press, a test that has waited for this must not touch its `sheet` pointer
  // again.
  bool sheetGone() const { return topSheetOf<ui::BatchRenewSheet>(navigator) == nullptr; }
  // Reads the toast by its accessible name. It gives an empty string while no toast is shown, so a
  // test can wait for text to appear.
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  std::vector<fakecloud::Request> sent(const char* route) const { return cloud.requestsTo("POST", route); }
  std::int64_t balance() { return cloud.billing().balance(kBrOwner); }
  // Copies a seeded phone under a new id and marks the copy as shared by another owner; the seeded
  // phone stays as it was. `from` must exist in the double, since the result of the lookup is
  // dereferenced directly. Call it before `start()`, so that signing in loads the extra phone.
  void lend(const std::string& from, const std::string& id) {
    json lent = *cloud.phones().find(kBrOwner, from);
    lent["id"] = id;
    lent["name"] = "Lent phone";
    lent["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@zelvo.test"}};
    cloud.phones().add(kBrOwner, lent);
  }

  Gtk::Widget* opener = nullptr;
};

// Five phones are handed over and four are renewed: the lent one goes into the note and gets no
// row.
TEST_F(BatchRenewSheetTest, PaysInOnePartAndClosesWithTheAmount) {
  lend("ph_tablet", "ph_lent");
  start();
  std::vector<std::string> ids = kFour;
  ids.push_back("ph_lent");
  ui::BatchRenewSheet* sheet = open(ids);
  ASSERT_NE(sheet, nullptr);
  // A copy, so it stays readable after the sheet it came from is closed.
  const devices::BatchRenewView view = *sheet->view();
  EXPECT_EQ(view.title, "Renew 4 phones");
  EXPECT_EQ(view.note, "Left out: 1 shared with you.");
  EXPECT_EQ(view.rows.size(), 4u);
  EXPECT_EQ(view.rows[3].line.rfind("Expired · renews for ", 0), 0u);
  EXPECT_FALSE(view.partsNote) << "one mixed part";
  ASSERT_NE(sheet->walletPayment(), nullptr);
  screenshot("batch_renew_before_pay_dark");
  // The first sheet is closed unpaid and a second one opened for the light screenshot. It is a new
  // object, so `sheet` is assigned again, and the payment below is made from this second one.
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
  ui::applyPalette(theme::AppPalette::light());
  sheet = open(ids);
  ASSERT_NE(sheet, nullptr);
  screenshot("batch_renew_before_pay_light");

  // Read just before paying, so that the toast's amount can be checked against what the double
  // really took, with no price written into the test.
  const std::int64_t before = balance();
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
  ASSERT_EQ(sent(kBulkRoute).size(), 1u);
  const json body = sent(kBulkRoute)[0].json();
  EXPECT_EQ(body["device_ids"], json(kFour));
  // Four ids but three entries: `terms` has none for the expired phone.
  EXPECT_EQ(body["terms"].size(), 3u) << "each phone's own term; the expired one renews on its own";
  EXPECT_FALSE(sent(kBulkRoute)[0].header("idempotency-key").value_or("").empty());
  EXPECT_LT(balance(), before);
  EXPECT_EQ(toastText(), "Renewed 4 phones for " + Fmt::priceCents(before - balance()));
  // Read from the app's own state, not the double: the paid phone has left its expired status
  // there too.
  EXPECT_EQ(state->phones().device("ph_expired").status, models::DeviceStatus::provisioning);
}

// One phone is lent and the other is still being set up, so none remains to renew. The action
// answers with a toast that counts both reasons, and no sheet opens.
TEST_F(BatchRenewSheetTest, NothingToRenewIsToldWithWhoWasLeftOut) {
  lend("ph_tablet", "ph_lent");
  start();
  spawn("test", "renew", ui::runBatchAction(*opener, devices::BatchAction::renew, {"ph_lent", "ph_new"}, {}));
  ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty(); }));
  EXPECT_EQ(toastText(), "Nothing to renew. Left out: 1 shared with you, 1 still setting up.");
  EXPECT_TRUE(sheetGone());
}

TEST_F(BatchRenewSheetTest, ALostAnswerRepeatsItsKeyAndChargesOnce) {
  start();
  ui::BatchRenewSheet* sheet = open({"ph_work", "ph_social"});
  ASSERT_NE(sheet, nullptr);
  const std::int64_t before = balance();
  // The service renews, then the connection drops before its answer.
  cloud.script("POST", kBulkRoute, [this](const fakecloud::Request& request) {
    // Called for its effect on the wallet and the phones; its result is thrown away. The script
    // lasts for one request, so the second press reaches the ordinary route with the renewal
    // already made.
    cloud.routedAnswer(request);
    return Answer::dropped();
  }, 1);
  press(*sheet);
  // Both conditions are needed: the request is recorded as soon as it arrives, while `busy` falls
  // after the sheet has dealt with the failure.
  ASSERT_TRUE(runLoopUntil([&] { return sent(kBulkRoute).size() == 1u && !sheet->state().busy; }));
  drainLoop();
  EXPECT_FALSE(sheetGone());
  EXPECT_EQ(sheet->view()->error, "Could not reach Zelvo Cloud. Check your connection.");
  // More than zero, although the sheet shows an error: the money has gone and the app cannot know
  // it. That is why the repeat has to carry the same key.
  const std::int64_t charged = before - balance();
  EXPECT_GT(charged, 0);

  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
  const auto requests = sent(kBulkRoute);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("idempotency-key"), requests[1].header("idempotency-key"));
  EXPECT_EQ(balance(), before - charged) << "charged once";
}

TEST_F(BatchRenewSheetTest, RefusalsAreReadLineByLineAndTheRestPaidUnderANewKey) {
  ui::applyPalette(theme::AppPalette::light());
  start();
  const std::vector<std::string> five{"ph_work", "ph_social", "ph_test", "ph_tablet", "ph_games_1"};
  ui::BatchRenewSheet* sheet = open(five);
  ASSERT_NE(sheet, nullptr);
  // One line for each case. A price given by the service replaces the shown one, so 1250 reads
  // "$12.50". `owner_only` comes without a message and gets the app's wording. An unfamiliar code
  // shows the message it came with, and its markup must appear as typed.
  json lines = json::array({{{"device_id", "ph_work"}, {"ok", true}, {"price_cents", 1250}},
                            {{"device_id", "ph_social"}, {"ok", false}, {"code", "owner_only"}},
                            {{"device_id", "ph_test"}, {"ok", false}, {"code", "weird"}, {"message", "<i>No</i>"}},
                            {{"device_id", "ph_tablet"}, {"ok", true}},
                            {{"device_id", "ph_games_1"}, {"ok", true}}});
  cloud.script("POST", kBulkRoute,
               Answer::error(409, "devices_not_renewable", "Some can't.", false, {{"results", lines}}), 1);
  // Counted before the press, so that the wait further down can tell a wallet read made after the
  // refusal from earlier ones.
  const std::size_t walletReads = cloud.requestsTo("GET", "/v1/billing/wallet").size();
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return !sheet->state().busy && sheet->view()->error.has_value(); }));
  drainLoop();
  devices::BatchRenewView view = *sheet->view();
  EXPECT_EQ(view.error, "2 phones can't be renewed, so nothing was charged.");
  EXPECT_EQ(view.rows[0].price, "$12.50") << "the service's price";
  EXPECT_EQ(view.rows[1].line, "Only its owner can renew it.");
  EXPECT_FALSE(view.rows[1].price.has_value());
  EXPECT_EQ(view.rows[2].line, "<i>No</i>") << "plain text";
  // Adds up what the button should offer from the sheet's own charges, leaving out the two refused
  // phones: three of the five remain.
  std::int64_t rest = 0;
  for (const auto& charge : *sheet->state().charges) {
    if (charge.phone.id != "ph_social" && charge.phone.id != "ph_test") rest += sheet->state().priceOf(charge);
  }
  EXPECT_EQ(view.button, "Renew the other 3 for " + Fmt::priceCents(rest));
  EXPECT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/billing/wallet").size() > walletReads; }));
  ::zelvo::test::settle(window);
  screenshot("batch_renew_refused_light");

  press(*sheet);
  // The sheet stays open with a summary here, unlike a payment in which every phone was renewed,
  // because two phones still have something to tell.
  ASSERT_TRUE(runLoopUntil([&] { return sheet->view()->done; }));
  const auto requests = sent(kBulkRoute);
  ASSERT_EQ(requests.size(), 2u);
  // The body has changed from five ids to three, so the first key could not be used for it.
  EXPECT_EQ(requests[1].json()["device_ids"], json({"ph_work", "ph_tablet", "ph_games_1"}));
  EXPECT_NE(requests[0].header("idempotency-key"), requests[1].header("idempotency-key"));
  EXPECT_EQ(sheet->view()->title, "Renewed 3 of 5");
  EXPECT_EQ(sheet->view()->button, "Done");
  sheet->press();  // "Done" closes it
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
}

// The service answers this request with success as a whole and a failure on one line, so the
// result has to be read phone by phone. Removing the phone after the sheet is open matters: the
// app still lists it and sends it.
TEST_F(BatchRenewSheetTest, ALineTheServiceFailedInAPaidPartIsNotCountedAsRenewed) {
  start();
  ui::BatchRenewSheet* sheet = open({"ph_work", "ph_social"});
  ASSERT_NE(sheet, nullptr);
  // The service no longer has one of them: its answer renews the other and fails that phone's line.
  cloud.phones().remove("ph_social");
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheet->view()->done; }));
  const devices::BatchRenewView view = *sheet->view();
  EXPECT_EQ(view.title, "Renewed 1 of 2");
  EXPECT_EQ(view.rows[0].line, "Renewed");
  EXPECT_EQ(view.rows[1].line, "This phone was not found.");
  EXPECT_EQ(view.rows[1].tone, devices::BatchRenewTone::error);
  EXPECT_EQ(view.button, "Done");
  EXPECT_EQ(sent(kBulkRoute).size(), 1u) << "not sent again";
  sheet->press();
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
}

// One sheet goes through five requests: 0 is the short balance, 1 and 2 the repeated
// `renew_conflict`, 3 the `idempotency_conflict`, and 4 the one that pays. The indexes below
// follow this order, and a key is shared by 1 and 2 alone.
TEST_F(BatchRenewSheetTest, ShortConflictAndAKeyConflict) {
  start();
  ui::BatchRenewSheet* sheet = open({"ph_work", "ph_social"});
  ASSERT_NE(sheet, nullptr);
  // Short: the amount the service named, and the button that adds it.
  cloud.script("POST", kBulkRoute,
               Answer::error(402, "insufficient_balance", "Not enough.", false, {{"short_cents", 1250}}), 1);
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return !sheet->state().busy && sheet->view()->error.has_value(); }));
  EXPECT_EQ(sheet->view()->error, "Your balance is $12.50 short. Nothing was charged.");
  EXPECT_EQ(sheet->view()->button, "Add $12.50");
  // The same button now opens the money sheet instead of paying.
  press(*sheet);
  ASSERT_NE(waitForSheet<ui::AddMoneySheet>(navigator), nullptr);
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::BatchRenewSheet>(navigator) != nullptr; }));
  // Nothing was added, but the double's wallet was never short: the shortage existed in the
  // scripted answer alone. The button therefore returns to paying.
  ASSERT_TRUE(runLoopUntil([&] { return sheet->view()->button.rfind("Pay ", 0) == 0; }));

  // "renew_conflict" is sent once more under the same key; a second one stops the payment.
  cloud.script("POST", kBulkRoute, Answer::error(409, "renew_conflict", "Changed."), 2);
  press(*sheet);
  // One press accounts for two requests, taking the count from 1 to 3. The script's count of 2
  // covers both, so the resend is refused as well.
  ASSERT_TRUE(runLoopUntil([&] { return sent(kBulkRoute).size() == 3u && !sheet->state().busy; }));
  auto requests = sent(kBulkRoute);
  EXPECT_NE(requests[0].header("idempotency-key"), requests[1].header("idempotency-key"))
      << "a refusal ends its key";
  EXPECT_EQ(requests[1].header("idempotency-key"), requests[2].header("idempotency-key"));
  EXPECT_EQ(sheet->view()->error, "Something changed, try again.");

  // A key the service saw with another body: the next payment takes a new one and goes through.
  cloud.script("POST", kBulkRoute, Answer::error(409, "idempotency_conflict", "Used."), 1);
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sent(kBulkRoute).size() == 4u && !sheet->state().busy; }));
  EXPECT_EQ(sheet->view()->error, "This payment changed after you confirmed it. Check the total and pay again.");
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
  requests = sent(kBulkRoute);
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_NE(requests[3].header("idempotency-key"), requests[4].header("idempotency-key"));
}

// The first request mixes terms and is refused with a 400. The sheet then sends one request for
// each term by itself, so a single press gives three requests.
TEST_F(BatchRenewSheetTest, AMixedPartRefusedIsCutAgainByTermWithoutATap) {
  start();
  // Different terms on the phones to renew.
  (*cloud.phones().find(kBrOwner, "ph_work"))["term"] = "month";
  (*cloud.phones().find(kBrOwner, "ph_social"))["term"] = "year";
  // The edits above changed the double alone. Without this refresh the sheet would work with the
  // terms loaded at sign-in.
  runTask(state->phones().refreshDevices());
  ui::BatchRenewSheet* sheet = open({"ph_work", "ph_social", "ph_expired"});
  ASSERT_NE(sheet, nullptr);
  cloud.script("POST", kBulkRoute, Answer::error(400, "invalid_body", "No terms map."), 1);
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
  const auto requests = sent(kBulkRoute);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].json().contains("terms"));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(requests[1].json(), (json{{"device_ids", {"ph_work", "ph_expired"}}, {"term", "month"}}));
  EXPECT_EQ(requests[2].json(), (json{{"device_ids", {"ph_social"}}, {"term", "year"}}));
  // Kept in the app's state, not in the sheet, so the refusal is still known after the sheet has
  // closed.
  EXPECT_FALSE(state->renewals().mixedTermsInBulk());
  EXPECT_EQ(toastText().rfind("Renewed 3 phones for $", 0), 0u);
}

TEST_F(BatchRenewSheetTest, AThrottledPartWaitsTenSecondsOnTheButton) {
  start();
  ui::BatchRenewSheet* sheet = open({"ph_work", "ph_social"});
  ASSERT_NE(sheet, nullptr);
  cloud.script("POST", kBulkRoute, Answer::error(429, "rate_limited", "Slow down."), 1);
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheet->view()->button == "Busy, trying again in 10 seconds…"; }));
  EXPECT_EQ(sent(kBulkRoute).size(), 1u);
  // The wait runs on the test's clock, so moving it ten seconds ends the wait without real time
  // passing. The part is then sent again with no press and under its first key.
  time.clock.advance(10s);
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
  const auto requests = sent(kBulkRoute);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("idempotency-key"), requests[1].header("idempotency-key"));
  EXPECT_EQ(toastText().rfind("Renewed 2 phones for $", 0), 0u);
}

TEST_F(BatchRenewSheetTest, OneByOneWhenTheBulkRouteIsMissingUntilTheBalanceRunsOut) {
  start();
  const std::vector<std::string> four{"ph_work", "ph_social", "ph_test", "ph_tablet"};
  ui::BatchRenewSheet* sheet = open(four);
  ASSERT_NE(sheet, nullptr);
  cloud.script("POST", kBulkRoute, Answer::empty(405), 1);
  // The script has no count and stays in the double after this function ends, so the lambda shares
  // ownership of the counter instead of pointing at a local.
  auto extended = std::make_shared<int>(0);
  cloud.script("POST", kExtendRoute, [this, extended](const fakecloud::Request& request) {
    // The first phone is renewed and charged by the ordinary route; each later one is told that
    // the balance is too low.
    if (++*extended == 1) return cloud.routedAnswer(request);
    return Answer::error(402, "insufficient_balance", "Your balance is too low.");
  });
  const std::int64_t before = balance();
  press(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheet->view()->done; }));
  drainLoop();
  // Four phones but two requests: the first pays, the second is refused with 402, and the run
  // stops there. Rows 2 and 3 therefore read as not tried, while row 1 carries the refusal.
  EXPECT_EQ(sent(kExtendRoute).size(), 2u) << "nothing after the balance ran out";
  const devices::BatchRenewView view = *sheet->view();
  EXPECT_EQ(view.title, "Renewed 1 of 4");
  EXPECT_EQ(view.subtitle, "The balance ran out part way. Load your wallet, then renew the rest.");
  EXPECT_EQ(view.rows[0].line, "Renewed");
  EXPECT_EQ(view.rows[1].line, "Your balance is too low.");
  EXPECT_EQ(view.rows[2].line, "Not tried: the balance ran out");
  EXPECT_EQ(view.rows[3].line, "Not tried: the balance ran out");
  EXPECT_EQ(view.orderLabel, "Paid");
  EXPECT_EQ(view.orderValue, Fmt::priceCents(before - balance()));
  EXPECT_EQ(view.button, "Done");
  ASSERT_NE(sheet->loadWalletButton(), nullptr);
  // The 405 is remembered in the app's state: bulk renewing is now off there.
  EXPECT_FALSE(state->renewals().usesBulkRenew());
  ::zelvo::test::settle(window);
  screenshot("batch_renew_one_by_one_done_dark");

  clickMiddleOf(window, *sheet->loadWalletButton());
  ASSERT_NE(waitForSheet<ui::AddMoneySheet>(navigator), nullptr);
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::BatchRenewSheet>(navigator) != nullptr; }));
  sheet->press();
  ASSERT_TRUE(runLoopUntil([&] { return sheetGone(); }));
}

// The button reads "Pay " and yet does nothing. `press()` is called directly, so the test covers
// the sheet's own handling and not just whether a click gets through.
TEST_F(BatchRenewSheetTest, AnUnverifiedAddressHoldsThePayment) {
  start(100000, false);
  ui::BatchRenewSheet* sheet = open({"ph_work", "ph_social"}, false);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return sheet->view()->button.rfind("Pay ", 0) == 0; }));
  EXPECT_TRUE(sheet->view()->banner);
  EXPECT_EQ(sheet->view()->press, devices::BatchRenewPress::none);
  sheet->press();
  drainLoop();
  EXPECT_TRUE(sent(kBulkRoute).empty());
}

TEST_F(BatchRenewSheetTest, AWalletThatCannotBeReadKeepsCheckingTheBalance) {
  // Scripted before `start()` and without a count, so wallet reads fail from sign-in onwards,
  // however often they are repeated.
  cloud.script("GET", "/v1/billing/wallet", Answer::error(404, "unknown", "Not found."));
  start();
  // Passes false because the button never reaches "Pay " here, and waiting for it would fail the
  // test.
  ui::BatchRenewSheet* sheet = open({"ph_work", "ph_social"}, false);
  ASSERT_NE(sheet, nullptr);
  drainLoop();
  EXPECT_EQ(sheet->view()->button, "Checking balance…");
  EXPECT_EQ(sheet->view()->press, devices::BatchRenewPress::none);
  EXPECT_EQ(sheet->walletPayment(), nullptr) << "no wallet offered";
}

}  // namespace
}  // namespace zelvo::test
