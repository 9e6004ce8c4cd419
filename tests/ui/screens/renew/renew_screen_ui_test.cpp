// The renew page over the service double: paying from the side column and through the confirmation sheet, the
// layout at 959 and 960, a lost answer repeated under its key and charged once, refusals, a phone that expires while
// an extension is chosen, the auto-renew wish, and the phones a guest may or may not renew.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/route.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/checkout/renew_footer.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/screens/renew/renew_checkout.h"
#include "ui/screens/renew/renew_pages.h"
#include "ui/screens/renew/renew_screen.h"
#include "ui/screens/wallet/add_money_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;

const std::string kRenewOwner(fakecloud::kDemoAccountId);
// The phone id stays a placeholder in these patterns, so requests counted with them are not tied
// to one phone. Extending a running phone and renewing an expired one are separate routes, and the
// tests check that only the right one was used.
constexpr const char* kExtendRoute = "/v1/devices/{phone}/subscription/extend";
constexpr const char* kRenewRoute = "/v1/devices/{phone}/subscription/renew";
// One path, two verbs: a GET is the page reading its renew options, so its count shows whether the
// page reloaded, and a PATCH carries the auto-renew wish.
constexpr const char* kOptionsRoute = "/v1/devices/{phone}/subscription";

// Tests change the service's records first, then call open(), then act on the page by real clicks
// and compare the requests the service received. Records that the page should show from the start,
// such as a lent phone, must be changed before open(), because it signs in and waits until the
// page has loaded.
class RenewScreenTest : public AppWindowFixture {
 protected:
  // The page table is static and shared by the whole test program, so it is emptied before the
  // renew pages are defined in it.
  RenewScreenTest() {
    ui::Pages::clear();
    ui::defineRenewPages();
  }
  // The toast and the page table outlive a fixture. They are cleared here while the window still
  // exists, since the base class and its members are destroyed only after this body has run.
  ~RenewScreenTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
  }

  // Gives null both when nothing is open and when another kind of page is current. pageClosed()
  // relies on this, so it is also true before the renew page has come up.
  ui::RenewScreen* currentRenewPage() const {
    ui::Route* route = navigator.current();
    return route ? dynamic_cast<ui::RenewScreen*>(&route->widget()) : nullptr;
  }
  // The id must already be in the owner's list, because the lookup's result is dereferenced at
  // once. The reference leads to the service's own record, so a write through it changes what the
  // service knows, not what the app has already loaded.
  json& cloudPhone(const std::string& id) { return *cloud.phones().find(kRenewOwner, id); }
  // Works on a copy, so the phone it starts from keeps its own id and stays in the list. The lent
  // phone sits in the same account's list, and `shared_from` is what marks it as someone else's.
  void lend(const std::string& from, const std::string& id, bool canRenew) {
    json lent = cloudPhone(from);
    lent["id"] = id;
    lent["name"] = "Lent phone";
    lent["can_renew"] = canRenew;
    lent["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@zelvo.test"}};
    cloud.phones().add(kRenewOwner, lent);
  }

  // Signs in with `balance` in the wallet (none: the wallet route is missing) and opens the phone's page from
  // another page, through the table's action.
  ui::RenewScreen& open(const std::string& id, std::optional<std::int64_t> balance = 10000, bool verified = true) {
    // Set before the sign-in, so that the app never sees the address as verified.
    if (!verified) cloud.accounts().find(kRenewOwner)->extra["email_verified"] = false;
    // Credits only the difference, so the wallet ends at the wanted sum whatever it held before:
    // with 2500 there and 10000 wanted, 7500 is added.
    if (balance) cloud.billing().credit(kRenewOwner, *balance - cloud.billing().balance(kRenewOwner));
    signInDemo();
    runTask(state->catalogue().ensureCatalogue());
    auto from = std::make_unique<Gtk::Box>();
    // The reference is taken before the move, which leaves `from` null. The box itself lives on in
    // the opened page and is handed to the action below.
    Gtk::Box& opener = *from;
    openPage(std::move(from));
    ui::Pages::run(ui::ActionKey::showRenewPage, {.phoneId = id, .from = &opener});
    ui::RenewScreen* screen = nullptr;
    // The predicate stores the page it finds in `screen` for use after the wait. These checks are
    // EXPECT because ASSERT returns without a value, which does not compile in a function that
    // returns a reference.
    EXPECT_TRUE(runLoopUntil([&] {
      screen = currentRenewPage();
      return screen && navigator.current()->isShown() && !screen->loading();
    }));
    // A loaded page does not mean a loaded wallet, and the summary's button and shortfall depend
    // on the balance, so it is waited for separately.
    if (balance) {
      EXPECT_TRUE(runLoopUntil([&] { return state->wallet().balanceCents().has_value(); }));
    }
    drainLoop();
    ::zelvo::test::settle(window);
    drainLoop();
    return *screen;
  }
  // GTK gives a widget that has not been laid out a width of 1, so a larger width shows that it
  // has a real place to click. The ASSERT leaves only this helper when it fails; the calling test
  // goes on.
  void clickOn(Gtk::Widget& widget) {
    ASSERT_TRUE(runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, 5s));
    ::zelvo::test::settle(window);
    clickMiddleOf(window, widget);
    drainLoop();
  }
  // Reads the text from the accessible name, so it also covers what a screen reader is given. With
  // no toast the result is empty, which lets a test wait for any toast at all.
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  std::vector<fakecloud::Request> sent(const char* route) const { return cloud.requestsTo("POST", route); }
  bool pageClosed() const { return currentRenewPage() == nullptr; }
};

TEST_F(RenewScreenTest, AWideOwnPhonePaysFromTheColumnAndCloses) {
  ui::RenewScreen& screen = open("ph_work");
  ASSERT_TRUE(screen.wide());
  ASSERT_EQ(screen.rows().size(), 3u) << "the service's renew options";
  ASSERT_TRUE(screen.chosen().has_value());
  EXPECT_EQ(screen.chosen()->term, models::BillingTerm::month) << "the phone's own term";
  // The rest of the text depends on the time remaining, so only the fixed part is looked for. A
  // page without a standing line gives an empty string and fails here.
  EXPECT_EQ(screen.standing().value_or("").find(" left") != std::string::npos, true);
  EXPECT_EQ(screen.footer(), nullptr);
  ui::RenewCheckout* summary = screen.checkout();
  ASSERT_NE(summary, nullptr);
  ASSERT_TRUE(summary->text().has_value());
  EXPECT_EQ(summary->text()->buttonLabel, "Renew");
  EXPECT_TRUE(summary->text()->enabled);
  EXPECT_TRUE(summary->text()->couponBox);
  screenshot("renew_own_wide");

  // Another length: the summary follows.
  clickOn(*screen.rows()[1]);
  // The second row is three months. The service is sent "quarter" for it while the toast says "3
  // months", so both wordings are checked below.
  ASSERT_TRUE(screen.chosen().has_value());
  EXPECT_EQ(screen.chosen()->term, models::BillingTerm::threeMonths);
  const std::int64_t due = screen.checkout()->text()->dueCents;
  // Read before the click, because the page closes only after the payment has gone through.
  const std::int64_t before = cloud.billing().balance(kRenewOwner);
  clickOn(*screen.checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return pageClosed(); }));
  ASSERT_EQ(sent(kExtendRoute).size(), 1u);
  EXPECT_EQ(sent(kExtendRoute)[0].json(), (json{{"term", "quarter"}}));
  // A missing header is turned into an empty string, so no key and an empty key fail alike.
  EXPECT_FALSE(sent(kExtendRoute)[0].header("idempotency-key").value_or("").empty());
  EXPECT_EQ(toastText(), "3 months added to Work phone");
  EXPECT_LT(cloud.billing().balance(kRenewOwner), before);
  (void)due;
}

TEST_F(RenewScreenTest, TheLayoutTurnsAt960AndTheNarrowBarAsksFirst) {
  ui::RenewScreen& screen = open("ph_work");
  // 959 is the widest narrow layout and 960 the narrowest wide one. Going 959, 960, 959 shows that
  // the turn works in both directions and leaves the page narrow for the sheet steps below.
  resize(959, 900);
  ASSERT_TRUE(runLoopUntil([&] { return !screen.wide() && screen.footer() != nullptr; }));
  EXPECT_EQ(screen.checkout(), nullptr);
  EXPECT_EQ(screen.footer()->priceText(), screen.chosen()->price());
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves out the date, which changes from run to run.
  EXPECT_EQ(screen.footer()->runsLine().rfind("Runs to ", 0), 0u);
  screenshot("renew_own_narrow");
  resize(960, 900);
  ASSERT_TRUE(runLoopUntil([&] { return screen.wide() && screen.checkout() != nullptr; }));
  EXPECT_EQ(screen.footer(), nullptr);
  resize(959, 900);
  ASSERT_TRUE(runLoopUntil([&] { return screen.footer() != nullptr; }));
  ::zelvo::test::settle(window);

  // Dismissed: nothing is sent.
  clickOn(screen.footer()->button());
  // The sheet is the same widget type as the side column, but its button says "Pay" with the price
  // where the column's says "Renew".
  ui::RenewCheckout* sheet = waitForSheet<ui::RenewCheckout>(navigator);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->text().has_value());
  EXPECT_EQ(sheet->text()->buttonLabel, "Pay " + screen.chosen()->price());
  screenshot("renew_confirm_sheet");
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::RenewCheckout>(navigator) == nullptr; }));
  // Work still queued after the sheet has gone gets its chance to run, so that a request sent late
  // would be seen by the next check.
  drainLoop();
  EXPECT_TRUE(sent(kExtendRoute).empty());

  // Paid from the sheet.
  ::zelvo::test::settle(window);
  clickOn(screen.footer()->button());
  sheet = waitForSheet<ui::RenewCheckout>(navigator);
  ASSERT_NE(sheet, nullptr);
  clickOn(*sheet->button());
  ASSERT_TRUE(runLoopUntil([&] { return pageClosed(); }));
  ASSERT_EQ(sent(kExtendRoute).size(), 1u);
  // No row was clicked in this test, so the term sent is the one the page chose by itself, the
  // phone's own month.
  EXPECT_EQ(sent(kExtendRoute)[0].json(), (json{{"term", "month"}}));
  EXPECT_EQ(toastText(), "1 month added to Work phone");
}

TEST_F(RenewScreenTest, ALostAnswerRepeatsUnderItsKeyAndChargesOnce) {
  ui::RenewScreen& screen = open("ph_work");
  const std::int64_t before = cloud.billing().balance(kRenewOwner);
  // Both sums are taken before the first click, so the balance at the end can be compared with
  // exactly one charge.
  const std::int64_t due = screen.checkout()->text()->dueCents;
  // The service takes the payment, then the connection drops before its answer.
  cloud.script("POST", kExtendRoute, [this](const fakecloud::Request& request) {
    // Runs the service's ordinary handling for its effect, the charge, and throws its answer away.
    // The count of 1 limits the script to the first request, so the repeat is handled normally.
    cloud.routedAnswer(request);
    return Answer::dropped();
  }, 1);
  clickOn(*screen.checkout()->button());
  // The request is counted while its answer is still outstanding, so the wait also needs the page
  // to be free again before the button can be clicked a second time.
  ASSERT_TRUE(runLoopUntil([&] { return sent(kExtendRoute).size() == 1u && !screen.busy(); }));
  drainLoop();
  EXPECT_FALSE(pageClosed());
  EXPECT_EQ(toastText(), "Could not reach Zelvo Cloud. Check your connection.");

  ui::Toast::dismiss();
  clickOn(*screen.checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return pageClosed(); }));
  const auto requests = sent(kExtendRoute);
  ASSERT_EQ(requests.size(), 2u);
  // The key is what lets the service recognise the second request as the same payment. A fresh key
  // here would be charged as another extension.
  EXPECT_EQ(requests[0].header("idempotency-key"), requests[1].header("idempotency-key"));
  EXPECT_EQ(cloud.billing().balance(kRenewOwner), before - due) << "charged once";
  EXPECT_EQ(toastText(), "1 month added to Work phone");
}

TEST_F(RenewScreenTest, AnotherLengthAfterALostAnswerTakesANewKey) {
  // A larger balance than the default, so that the year chosen later is covered and the button
  // stays enabled.
  ui::RenewScreen& screen = open("ph_work", 100000);
  cloud.script("POST", kExtendRoute, Answer::dropped(), 1);
  clickOn(*screen.checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return sent(kExtendRoute).size() == 1u && !screen.busy(); }));
  drainLoop();
  ui::Toast::dismiss();
  clickOn(*screen.rows()[2]);  // a year: another intended change
  ASSERT_EQ(screen.chosen()->term, models::BillingTerm::year);
  ASSERT_TRUE(screen.checkout()->text()->enabled);
  clickOn(*screen.checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return pageClosed(); }));
  const auto requests = sent(kExtendRoute);
  ASSERT_EQ(requests.size(), 2u);
  // Reusing the first key would present a different purchase as a repeat of the monthly one.
  EXPECT_NE(requests[0].header("idempotency-key"), requests[1].header("idempotency-key"));
  EXPECT_EQ(requests[1].json(), (json{{"term", "year"}}));
}

TEST_F(RenewScreenTest, RefusalsToastAndSomeReload) {
  // `reloads` tells whether the page reads its options again after the refusal. The first three
  // codes have wording of their own in the app; the last one shows the message the service sent,
  // here "Not now.".
  const struct {
    const char* code;
    std::string toast;
    bool reloads;
  } cases[] = {
      {"owner_balance_owing", "The owner needs to settle their balance first.", false},
      {"device_expired", "Work phone has expired. Renew it on its own term from this page", true},
      {"retention_elapsed",
       "Work phone's data has been removed. It can no longer be renewed. Get a new phone from the Store instead.",
       false},
      {"device_suspended", "Not now.", false},
  };
  ui::RenewScreen& screen = open("ph_work");
  for (const auto& c : cases) {
    // Counted anew for each case, because a reload caused by an earlier case has already raised
    // the total.
    const std::size_t reads = cloud.requestsTo("GET", kOptionsRoute).size();
    cloud.script("POST", kExtendRoute, Answer::error(409, c.code, "Not now."), 1);
    // Without this, the toast of the case before would still be up while the new request runs.
    ui::Toast::dismiss();
    clickOn(*screen.checkout()->button());
    ASSERT_TRUE(runLoopUntil([&] { return toastText() == c.toast && !screen.busy(); })) << c.code << ": " << toastText();
    drainLoop();
    EXPECT_FALSE(pageClosed()) << c.code;
    // Compares two truths, so it fails both when an expected reload is missing and when an
    // unexpected one happens.
    EXPECT_EQ(cloud.requestsTo("GET", kOptionsRoute).size() > reads, c.reloads) << c.code;
  }
}

TEST_F(RenewScreenTest, ShortOfMoneyOpensTheAddMoneySheet) {
  ui::RenewScreen& screen = open("ph_work");
  // The wallet does hold enough here, so the button is enabled and the refusal has to be scripted.
  // It stands for a balance that the app believes sufficient and the service does not.
  cloud.script("POST", kExtendRoute, Answer::error(402, "insufficient_balance", "Not enough."), 1);
  clickOn(*screen.checkout()->button());
  ASSERT_NE(waitForSheet<ui::AddMoneySheet>(navigator), nullptr);
  EXPECT_TRUE(screen.busy()) << "no second payment while the sheet stands";
  // Closing the sheet without adding money ends the payment attempt: the page is free again and
  // stays open.
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy(); }));
  EXPECT_FALSE(pageClosed());

  // With too little in the wallet the column says so and the button rests.
  cloud.billing().debit(kRenewOwner, cloud.billing().balance(kRenewOwner) - 500);
  // The debit happened only at the service. The column works from the app's copy of the balance,
  // which has to be loaded again first.
  runTask(state->wallet().loadWallet());
  ASSERT_TRUE(runLoopUntil([&] { return screen.checkout()->text() && screen.checkout()->text()->isShort; }));
  EXPECT_FALSE(screen.checkout()->text()->enabled);
  // The shortfall is the price less what is there: a price of 1999 with 500 in the wallet would
  // give 1499.
  EXPECT_EQ(screen.checkout()->text()->shortfallCents, screen.checkout()->text()->dueCents - 500);
}

TEST_F(RenewScreenTest, AnExtensionOfAPhoneThatExpiredMeanwhileIsNotSent) {
  ui::RenewScreen& screen = open("ph_work");
  const std::size_t reads = cloud.requestsTo("GET", kOptionsRoute).size();
  // Only the app's copy of the phone expires, and the service still has it running. The refusal
  // must therefore come from the app's own check before sending, as the empty request lists below
  // confirm.
  state->phones().editDevice("ph_work", [](models::CloudPhone& phone) { phone.status = models::DeviceStatus::expired; });
  spawn("test", "pay", screen.pay({.term = models::BillingTerm::month, .dueCents = 1999}, false));
  ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty(); }));
  EXPECT_EQ(toastText(), "Work phone has expired. Renew it on its own term from this page");
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", kOptionsRoute).size() > reads; }));
  EXPECT_TRUE(sent(kExtendRoute).empty());
  EXPECT_TRUE(sent(kRenewRoute).empty());
}

TEST_F(RenewScreenTest, AnExpiredPhoneRenewsOnItsOwnTermAndTheAutoRenewWishFollows) {
  // Starts as off, so that switching it on later is a real change. An equal wish sends nothing, as
  // the next test shows.
  cloudPhone("ph_expired")["auto_renew"] = false;
  // 5 * 24 * 3600 is 432000 seconds, so the phone's data is kept for five more days and the phone
  // can still be renewed.
  cloudPhone("ph_expired")["retained_until"] = fakecloud::isoFromNow(5 * 24 * 3600);
  ui::RenewScreen& screen = open("ph_expired");
  ASSERT_NE(screen.checkout(), nullptr);
  EXPECT_EQ(screen.checkout()->text()->buttonLabel, "Renew and start");
  EXPECT_FALSE(screen.checkout()->text()->couponBox) << "no coupon on an expired phone";
  screenshot("renew_expired_wide");
  screen.checkout()->setAutoRenew(true);
  drainLoop();
  clickOn(*screen.checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return pageClosed(); }));
  ASSERT_EQ(sent(kRenewRoute).size(), 1u);
  EXPECT_TRUE(sent(kExtendRoute).empty());
  // The plain toast also shows that the auto-renew change went through, since a failed one would
  // add a sentence to it.
  EXPECT_EQ(toastText(), "Last year renewed, starting up");
  const auto patches = cloud.requestsTo("PATCH", kOptionsRoute);
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0].json(), (json{{"auto_renew", true}}));
}

TEST_F(RenewScreenTest, AFailedAutoRenewWishOnlyAddsToTheToastAndAnEqualOneSendsNothing) {
  ui::RenewScreen& screen = open("ph_work");
  screen.checkout()->setAutoRenew(true);  // as it is
  drainLoop();
  clickOn(*screen.checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return pageClosed(); }));
  EXPECT_TRUE(cloud.requestsTo("PATCH", kOptionsRoute).empty());

  navigator.maybePop();
  drainLoop();
  ui::Toast::dismiss();
  // Opened through the page table directly, because open() would sign in and set the balance a
  // second time.
  ui::Pages::run(ui::ActionKey::showRenewPage, {.phoneId = "ph_work", .from = &navigator.current()->widget()});
  ui::RenewScreen* again = nullptr;
  ASSERT_TRUE(runLoopUntil([&] {
    again = currentRenewPage();
    // The summary is part of the condition because the next step uses it without a null check.
    return again && navigator.current()->isShown() && !again->loading() && again->checkout();
  }));
  again->checkout()->setAutoRenew(false);
  drainLoop();
  // Only the auto-renew request fails. The extension is already paid by then, so the page still
  // closes and the toast reports both results.
  cloud.script("PATCH", kOptionsRoute, Answer::error(500, "internal", "Try later."), 1);
  clickOn(*again->checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return pageClosed(); }));
  EXPECT_EQ(toastText(), "1 month added to Work phone. Auto-renew could not be changed");
}

TEST_F(RenewScreenTest, GuestsWhoMayAndMayNotRenew) {
  // Two seeded phones are copied into lent ones that differ in `can_renew`. Both must exist before
  // open() loads the account.
  lend("ph_test", "ph_lent", false);
  lend("ph_tablet", "ph_lent_ok", true);
  ui::RenewScreen& barred = open("ph_lent");
  EXPECT_EQ(barred.notes(), std::vector<std::string>{"Renewing this phone is up to its owner."});
  EXPECT_TRUE(barred.rows().empty());
  EXPECT_EQ(barred.checkout(), nullptr);
  EXPECT_EQ(barred.waiting(), nullptr);
  EXPECT_EQ(barred.footer(), nullptr);
  EXPECT_EQ(barred.standing(), "Shared with you");
  screenshot("renew_guest_barred");

  // The barred page has no payment that could close it, so it is popped by hand before the second
  // phone's page is opened.
  navigator.maybePop();
  drainLoop();
  ui::Pages::run(ui::ActionKey::showRenewPage, {.phoneId = "ph_lent_ok", .from = &navigator.current()->widget()});
  ui::RenewScreen* allowed = nullptr;
  ASSERT_TRUE(runLoopUntil([&] {
    allowed = currentRenewPage();
    return allowed && navigator.current()->isShown() && !allowed->loading() && allowed->checkout();
  }));
  drainLoop();
  const auto& text = *allowed->checkout()->text();
  EXPECT_FALSE(text.couponBox);
  EXPECT_FALSE(text.autoRenew);
  EXPECT_EQ(text.facts, std::vector<std::string>{"Owner's phone"});
  EXPECT_NE(text.runLine.find("A gift to the owner, not refundable."), std::string::npos);
  screenshot("renew_guest_wide");
  clickOn(*allowed->checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return pageClosed(); }));
  ASSERT_EQ(sent(kExtendRoute).size(), 1u);
  // The whole body is compared, so any extra field, a coupon included, would fail.
  EXPECT_EQ(sent(kExtendRoute)[0].json(), (json{{"term", "month"}})) << "a guest never sends a coupon";
}

TEST_F(RenewScreenTest, AGuestShortWithMoneyUnaddableIsTold) {
  lend("ph_tablet", "ph_lent_ok", true);
  // With both ways of paying switched off there is no means of adding money, so the same 402 that
  // opens the add-money sheet in the earlier test ends in a toast here.
  cloud.billing().paymentOptions = {{"payment_options", {{"checkout", false}, {"play", false}}}};
  ui::RenewScreen& screen = open("ph_lent_ok");
  ASSERT_NE(screen.checkout(), nullptr);
  const std::int64_t due = screen.checkout()->text()->dueCents;
  cloud.script("POST", kExtendRoute, Answer::error(402, "insufficient_balance", "Not enough."), 1);
  clickOn(*screen.checkout()->button());
  ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty() && !screen.busy(); }));
  EXPECT_EQ(toastText(), "Your balance does not cover " + Fmt::priceCents(due) + ". Load your own wallet first");
}

TEST_F(RenewScreenTest, AnUnverifiedAddressShowsTheBannerAndHoldsTheButton) {
  // The balance is ample, so a resting button can only come from the unverified address and not
  // from a shortfall.
  ui::RenewScreen& screen = open("ph_work", 10000, false);
  EXPECT_TRUE(screen.bannerShown());
  ASSERT_NE(screen.checkout(), nullptr);
  EXPECT_FALSE(screen.checkout()->text()->enabled);
  ASSERT_TRUE(screen.flags().has_value());
  EXPECT_FALSE(screen.flags()->canPay);
}

}  // namespace
}  // namespace zelvo::test
