// The add-money sheet over a signed-in app state of the service double: the amount for a shortfall, paying on the
// provider's page, charging a saved card, a charge without an answer held until it is tried again, and every
// refusal's sentence, on the sheet or as a toast once it has closed.
#include "ui/screens/wallet/add_money_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/api_exception.h"
#include "core/platform/host.h"
#include "core/state/app_state.h"
#include "core/state/saved_card_press.h"
#include "core/theme/app_palette.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/wallet/amount_row.h"
#include "ui/screens/wallet/wallet_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;

// The double keeps cards, credits and balances per account under this id, so the helpers below and
// the signed-in app have to mean the same account.
const std::string kAccount(fakecloud::kDemoAccountId);
constexpr const char* kTopUp = "/v1/billing/wallet/topup";
constexpr const char* kCheckout = "/v1/billing/wallet/checkout";

// Each test prepares the double's billing data, opens a host page, then opens a sheet from it and
// keeps that sheet's task in sheetTask. The sheet is driven either by clicks through the window or
// by running its submit task directly. Results are read from three sides: the sheet's own lines,
// the app's wallet state, and the requests and balance the double recorded.
class AddMoneyUiTest : public AppWindowFixture {
 protected:
  // The page registry is static, so it is emptied before a test as well as after it; a test that
  // needs the wallet actions has to define them itself.
  AddMoneyUiTest() {
    env.set(Host::kTestModeVariable, std::nullopt);  // pages "open" in the recording browser
    ui::Pages::clear();
  }
  // The palette outlives a test too. Tests that take a light screenshot change it, and restoring
  // dark here keeps that from reaching the next test.
  ~AddMoneyUiTest() override {
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
  }

  // Signs in, puts up an empty page and loads the wallet. Anything the first wallet read should
  // see, such as payment options, has to be set on the double before this call. The unconfirmed
  // flag is likewise written before signing in, so the app starts out with it.
  void openHost(bool verified = true) {
    if (!verified) cloud.accounts().find(kAccount)->extra["email_verified"] = false;
    signInDemo();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // The raw pointer is taken before the move, because openPage receives the ownership and the
    // unique_ptr is empty afterwards.
    host = page.get();
    openPage(std::move(page));
    runTask(state->wallet().loadWallet());
  }
  // Opens the sheet and waits until its first-frame reads have answered.
  ui::AddMoneySheet* openSheet(std::optional<std::int64_t> shortfall = std::nullopt) {
    // Counted before the sheet opens, so the wait below is ended by this opening's read and not by
    // one an earlier sheet made.
    const std::size_t reads = cloud.requestsTo("GET", "/v1/billing/payment-methods").size();
    // The task is kept in the fixture because the sheet stays open after this helper returns; a
    // local task would end with the function.
    sheetTask.emplace(ui::showTopUpSheet(*host, shortfall));
    ui::AddMoneySheet* sheet = waitForSheet<ui::AddMoneySheet>(navigator);
    // Without saved cards the wait is skipped, as it would have no card read to wait for. The
    // result of the wait is not checked here, so a read that never comes shows up in the caller's
    // expectations.
    if (state->wallet().savedCardsOffered()) {
      runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/billing/payment-methods").size() > reads; });
    }
    // The loop above ends as soon as the request is recorded; draining lets its answer reach the
    // sheet before the caller looks at it.
    drainLoop();
    return sheet;
  }
  // A sheet counts as closed once the task that showed it has finished. With no task started this
  // runs into the wait's limit and returns false, so it only suits sheets opened through
  // sheetTask.
  bool sheetClosed() {
    return runLoopUntil([&] { return sheetTask && sheetTask->done(); });
  }
  void press(Gtk::Widget& widget) { clickMiddleOf(window, widget); }
  // The ASSERT lines return from this helper only. When a row is missing the test is marked failed
  // but its next statement still runs.
  void pressRow(ui::AddMoneySheet& sheet, const std::string& name) {
    ui::SettingsRow* row = sheet.row(name);
    ASSERT_NE(row, nullptr) << name;
    ASSERT_NE(row->surface(), nullptr) << name;
    press(*row->surface());
  }
  // Call it before the sheet opens, since the sheet's card read is what picks the new card up. It
  // is not the default, so the Visa the account already has stays the chosen card.
  void addAmex() {
    cloud.billing().cards(kAccount).push_back(
        {{"id", "pm_amex"}, {"brand", "amex"}, {"last4", "0005"}, {"is_default", false}});
  }
  // Gives one entry per charge request in the order they arrived. A request without the header
  // gives an empty string, so the size still equals the number of attempts.
  std::vector<std::string> topUpKeys() {
    std::vector<std::string> keys;
    for (const auto& request : cloud.requestsTo("POST", kTopUp)) keys.push_back(request.header("idempotency-key").value_or(""));
    return keys;
  }
  // This is the service's figure in cents. The app's own figure, state->wallet().balanceCents(),
  // can lag behind it until the app reads or is told the new balance.
  std::int64_t balance() { return cloud.billing().balance(kAccount); }

  ScopedEnv env;
  RecordingOpener browser;
  // Not owned: the page belongs to the window once openHost has handed it over. It is null until
  // then, so openHost comes before any sheet.
  Gtk::Box* host = nullptr;
  // Starting another sheet with emplace destroys the previous task, which is why tests close a
  // sheet before opening the next one.
  std::optional<RunningTask<void>> sheetTask;
};

TEST_F(AddMoneyUiTest, AShortfallChoosesTheAmountAndSaysWhatIsMissing) {
  openHost();
  // With $5.00 in the wallet and an order of $19.98, 1998 - 500 leaves 1498 cents missing. The
  // first case expects that sum as $14.98, and 1999 as the amount that covers it.
  cloud.billing().credit(kAccount, 500);
  runTask(state->wallet().loadWallet());
  // This refusal carries no short_cents, so the missing sum has to be worked out from the order's
  // price and the loaded balance.
  const api::ApiException refused("insufficient_balance", "Not enough money.", false, 402);
  // A figure stated by the service wins over the computed 1498. 12000 is more than the largest
  // load, so 9999 is chosen and the note says one load is not enough; 0 gives the ordinary choice
  // of 999 and no note.
  const struct {
    std::optional<std::int64_t> stated;
    std::int64_t chosen;
    std::optional<std::string> note;
  } cases[] = {
      {std::nullopt, 1999, "Short by $14.98. The amount chosen covers it."},
      {12000, 9999, "Short by $120.00, more than one load can add."},
      {0, 999, std::nullopt},  // the service says nothing is missing
  };
  for (const auto& c : cases) {
    // The trace shows -1 for the case in which the service states no figure, which keeps it apart
    // from the case that states 0.
    SCOPED_TRACE(c.stated.value_or(-1));
    const api::ApiException refusal =
        c.stated ? api::ApiException("insufficient_balance", "Not enough money.", false, 402,
                                     nlohmann::json{{"short_cents", *c.stated}})
                 : refused;
    sheetTask.emplace(ui::showTopUpForShortfall(*host, 1998, refusal));
    ui::AddMoneySheet* sheet = waitForSheet<ui::AddMoneySheet>(navigator);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->chosenCents(), c.chosen);
    EXPECT_EQ(sheet->shortNoteShown(), c.note);
    // The expected chip is the position of the chosen amount among the presets. An amount that is
    // no preset would give the number of presets, one past the last chip, and so fail the
    // comparison.
    const auto at = std::find(models::kTopUpPresetCents.begin(), models::kTopUpPresetCents.end(), c.chosen);
    EXPECT_EQ(sheet->amounts().selectedIndex(),
              static_cast<std::size_t>(at - models::kTopUpPresetCents.begin()));
    drainLoop();
    if (c.stated == 12000) {
      ::zelvo::test::settle(window);
      screenshot("add_money_short");
    }
    // The sheet has to be gone before the next round, or waitForSheet could find this one instead
    // of the new one.
    navigator.maybePop();
    ASSERT_TRUE(sheetClosed());
  }

  // The balance already covers the order: the sheet opens without a shortfall.
  cloud.billing().credit(kAccount, 2000);
  // The credit changed only the service. After this read the app knows of 500 + 2000 = 2500 cents,
  // more than the 1998 needed, so the same refusal no longer leads to a shortfall.
  runTask(state->wallet().loadWallet());
  sheetTask.emplace(ui::showTopUpForShortfall(*host, 1998, refused));
  ui::AddMoneySheet* covered = waitForSheet<ui::AddMoneySheet>(navigator);
  ASSERT_NE(covered, nullptr);
  EXPECT_EQ(covered->chosenCents(), 999);
  EXPECT_FALSE(covered->shortNoteShown());
  navigator.maybePop();
  ASSERT_TRUE(sheetClosed());
}

TEST_F(AddMoneyUiTest, WhenMoneyCannotBeAddedTheRefusalIsAToastAndNothingOpens) {
  openHost();
  // Both ways to pay have to be closed before canAddMoney turns false: checkout through the
  // payment options, which arrive with the wallet, and saved cards through the card list, which
  // has a read of its own.
  cloud.billing().paymentOptions = {{"payment_options", {{"checkout", false}}}};
  cloud.billing().cards(kAccount) = nlohmann::json::array();
  runTask(state->wallet().loadWallet());
  runTask(state->wallet().loadPaymentMethods());
  ASSERT_FALSE(state->wallet().canAddMoney());
  const std::size_t routes = navigator.depth();
  const api::ApiException refusal("insufficient_balance", "Not enough money.", false, 402);
  // Without a message the toast falls back on the refusal's own sentence; a message from the
  // caller replaces it.
  for (const std::optional<std::string>& message :
       {std::optional<std::string>(), std::optional<std::string>("Your balance does not cover $9.99. Load your own "
                                                                 "wallet first")}) {
    sheetTask.emplace(ui::showTopUpForShortfall(*host, 999, refusal, message));
    // The task is finished without the loop being run, since there is no sheet whose closing it
    // would have to wait for.
    EXPECT_TRUE(sheetTask->done());
    EXPECT_EQ(navigator.depth(), routes);
    EXPECT_EQ(shownToastText(), message.value_or("Not enough money."));
  }

  // Without a wallet even the plain sheet opens nothing.
  cloud.script("GET", "/v1/billing/wallet", Answer::error(404, "unknown", "Not found."));
  runTask(state->wallet().loadWallet());
  ASSERT_FALSE(state->wallet().walletOffered());
  sheetTask.emplace(ui::showTopUpSheet(*host, 500));
  EXPECT_TRUE(sheetTask->done());
  EXPECT_EQ(navigator.depth(), routes);
}

TEST_F(AddMoneyUiTest, TheBrowserViewOpensTheProvidersPageOrSaysWhyNot) {
  // The empty card list makes the sheet open in its browser view. The options have to be set
  // before openHost because its wallet read brings them to the app.
  cloud.billing().cards(kAccount) = nlohmann::json::array();
  cloud.billing().paymentOptions = {{"payment_options", {{"checkout", false}}}};
  openHost();
  ui::AddMoneySheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->savedView());
  EXPECT_EQ(sheet->paymentLineShown(), "Card payment is not available right now.");
  EXPECT_EQ(sheet->buttonLabel(), "Continue with Stripe");
  EXPECT_FALSE(sheet->mainButton().isEnabled());
  ::zelvo::test::settle(window);
  screenshot("add_money_browser_shut");

  // Checkout comes back; the sheet follows the wallet's next read.
  cloud.billing().paymentOptions = {{"payment_options", {{"checkout", true}}}};
  // The sheet stays open through this read, so the new line and the enabled button show that it
  // follows the wallet state and not just what it saw on opening.
  runTask(state->wallet().loadWallet());
  EXPECT_EQ(sheet->paymentLineShown(),
            "Opens Stripe's secure page in your browser. No card details are entered here.");
  ASSERT_TRUE(sheet->mainButton().isEnabled());
  // Chip 3 is the $24.99 preset. The choice has to survive the refusals below, because the
  // checkout request at the end is expected to ask for 2499.
  press(sheet->amounts().chip(3));
  EXPECT_EQ(sheet->chosenCents(), 2499);
  ::zelvo::test::settle(window);
  screenshot("add_money_browser");
  ui::applyPalette(theme::AppPalette::light());
  ::zelvo::test::settle(window);
  screenshot("add_money_browser_light");
  ui::applyPalette(theme::AppPalette::dark());

  // Refusals stay on the sheet as its note.
  const struct {
    Answer answer;
    std::string note;
  } refusals[] = {
      {Answer::error(502, "bad_gateway", "Bad gateway."), "Stripe could not open the page. Try again."},
      {Answer::error(400, "amount_too_small", "At least $5."), "At least $5."},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.note);
    cloud.script("POST", kCheckout, refusal.answer, 1);
    // Running the task directly instead of clicking means the whole attempt is over when the next
    // line runs, so busy, note and label are checked in their final state.
    runTask(sheet->_submit());
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(sheet->note(), refusal.note);
    EXPECT_EQ(sheet->buttonLabel(), "Continue with Stripe");
  }
  // The browser would not take the page.
  browser.outcome = {false, {}};
  runTask(sheet->_submit());
  EXPECT_EQ(sheet->note(), "Stripe could not open the page. Try again.");
  browser.outcome = {true, {}};

  // Forgets the targets of the attempts above, because the comparison below expects exactly one
  // page.
  browser.targets.clear();
  press(sheet->mainButton());
  ASSERT_TRUE(sheetClosed());
  ASSERT_EQ(browser.targets, std::vector<std::string>{"https://pay.example.test/checkout/1"});
  EXPECT_EQ(cloud.requestsTo("POST", kCheckout).back().json()["amount_cents"], 2499);
  EXPECT_EQ(shownToastText(), "Stripe opened in your browser. Finish paying there.");

  // Checkout switched off by the service: the sheet shows it closed with the same sentence, once.
  sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  cloud.script("POST", kCheckout, Answer::error(503, "checkout_unavailable", "Off.", true), 1);
  // The test makes no wallet read of its own after this change, so the closed line and the
  // disabled button have to come from how the submit handles the refusal.
  cloud.billing().paymentOptions = {{"payment_options", {{"checkout", false}}}};
  runTask(sheet->_submit());
  EXPECT_EQ(sheet->note(), "Card payment is not available right now.");
  EXPECT_EQ(sheet->paymentLineShown(), "Card payment is not available right now.");
  EXPECT_FALSE(sheet->mainButton().isEnabled());
  navigator.maybePop();
  ASSERT_TRUE(sheetClosed());
}

TEST_F(AddMoneyUiTest, ASavedCardIsChosenAndChargedOnce) {
  addAmex();
  openHost();
  ui::AddMoneySheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->savedView());
  // Saved cards come first, each row named after its card's id, and the way to the provider's page
  // is the last row.
  EXPECT_EQ(sheet->cardRowIds(), (std::vector<std::string>{"saved-card-pm_visa", "saved-card-pm_amex",
                                                           "use-another-card"}));
  EXPECT_EQ(sheet->chosenCardId(), "pm_visa");
  EXPECT_EQ(sheet->paymentLineShown(), "Charged to Visa ending 4242 when you press Pay.");
  EXPECT_EQ(sheet->buttonLabel(), "Pay $9.99 with Visa 4242");
  ::zelvo::test::settle(window);
  screenshot("add_money_saved");
  ui::applyPalette(theme::AppPalette::light());
  ::zelvo::test::settle(window);
  screenshot("add_money_saved_light");
  ui::applyPalette(theme::AppPalette::dark());

  pressRow(*sheet, "saved-card-pm_amex");
  // A click takes effect through the loop, so each choice is awaited before the label that
  // combines card and amount is checked.
  ASSERT_TRUE(runLoopUntil([&] { return sheet->chosenCardId() == "pm_amex"; }));
  press(sheet->amounts().chip(2));
  ASSERT_TRUE(runLoopUntil([&] { return sheet->chosenCents() == 1999; }));
  EXPECT_EQ(sheet->buttonLabel(), "Pay $19.99 with Amex 0005");
  EXPECT_EQ(sheet->paymentLineShown(), "Charged to Amex ending 0005 when you press Pay.");

  press(sheet->mainButton());
  ASSERT_TRUE(sheetClosed());
  EXPECT_EQ(balance(), 1999);
  const auto charges = cloud.requestsTo("POST", kTopUp);
  ASSERT_EQ(charges.size(), 1u);
  EXPECT_EQ(charges[0].json()["payment_method_id"], "pm_amex");
  EXPECT_EQ(charges[0].json()["amount_cents"], 1999);
  EXPECT_EQ(shownToastText(), "$19.99 added to your balance");
  // The app's balance has to match the service's 1999 without the test loading the wallet again.
  EXPECT_EQ(state->wallet().balanceCents(), 1999);
}

TEST_F(AddMoneyUiTest, ASavedCardRefusalIsTheSheetsNote) {
  openHost();
  ui::AddMoneySheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  // Only the declined card's message is passed on as the service wrote it; for the other codes the
  // sheet is expected to use its own sentence instead of texts like "Busy." or "Gone.".
  const struct {
    Answer answer;
    std::string note;
  } refusals[] = {
      {Answer::error(402, "card_declined", "Your card was declined."), "Your card was declined."},
      {Answer::error(500, "charge_failed", "Failed."),
       "Something went wrong on our side. Try again, or use another card."},
      {Answer::error(409, "payment_in_progress", "Busy."),
       "A payment is still finishing, so nothing new was charged. Check your balance in a moment."},
      {Answer::error(400, "invalid_payment_method", "Gone."), "That card isn't saved any more. Choose another."},
      {Answer::error(404, "no_payment_method", "Gone."), "That card is no longer saved. Nothing was charged."},
      // Last: the service's word also marks the address unconfirmed.
      {Answer::error(403, "email_not_verified", "Verify."), "Confirm your email to pay by card."},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.note);
    cloud.script("POST", kTopUp, refusal.answer, 1);
    runTask(sheet->_submitSaved());
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(sheet->note(), refusal.note);
    EXPECT_EQ(sheet->noteLineShown(), refusal.note);
    EXPECT_FALSE(state->wallet().savedChargeUnanswered()) << "a definite answer ends the charge";
  }
  // No refusal in the table may have credited anything.
  EXPECT_EQ(balance(), 0);
  navigator.maybePop();
  ASSERT_TRUE(sheetClosed());
}

TEST_F(AddMoneyUiTest, AChargeWithoutAnAnswerIsHeldAndRepeatedWithItsKey) {
  addAmex();
  openHost();
  ui::AddMoneySheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  press(sheet->amounts().chip(0));
  ASSERT_TRUE(runLoopUntil([&] { return sheet->chosenCents() == 499; }));
  // One answer is lost: the double still books the first charge, and the retry further down gets
  // its answer normally.
  cloud.billing().lostTopUpAnswers = 1;
  runTask(sheet->_submitSaved());
  ASSERT_EQ(state->wallet().savedChargeUnanswered(), 499);
  EXPECT_EQ(balance(), 499) << "the charge went through; only its answer was lost";
  EXPECT_FALSE(sheet->noteLineShown()) << "the held line says it";
  EXPECT_EQ(sheet->heldLineShown(), "We have no answer about your $4.99 payment yet, so it may have gone through. "
                                    "Try again to find out. It can't charge you twice.");
  EXPECT_EQ(sheet->buttonLabel(), "Try again with Visa 4242");
  ::zelvo::test::settle(window);
  screenshot("add_money_held");

  // Nothing else may start: another amount, another card or the provider's page.
  const std::size_t checkouts = cloud.requestsTo("POST", kCheckout).size();
  press(sheet->amounts().chip(4));
  ASSERT_TRUE(runLoopUntil([] { return shownToastText() == "Try the last payment again first, so it is not paid twice."; }));
  EXPECT_EQ(sheet->amounts().selectedIndex(), 0u);
  // All three blocked presses show the same sentence. Without dismissing the toast, the next wait
  // would be met at once by the previous one and prove nothing.
  ui::Toast::dismiss();
  pressRow(*sheet, "saved-card-pm_amex");
  ASSERT_TRUE(runLoopUntil([] { return shownToastText() == "Try the last payment again first, so it is not paid twice."; }));
  EXPECT_EQ(sheet->chosenCardId(), "pm_visa");
  ui::Toast::dismiss();
  pressRow(*sheet, "use-another-card");
  ASSERT_TRUE(runLoopUntil([] { return shownToastText() == "Try the last payment again first, so it is not paid twice."; }));
  EXPECT_EQ(cloud.requestsTo("POST", kCheckout).size(), checkouts);

  // The retry is the same charge: the same key, charged once.
  press(sheet->mainButton());
  ASSERT_TRUE(sheetClosed());
  const std::vector<std::string> keys = topUpKeys();
  ASSERT_EQ(keys.size(), 2u);
  // The equal key lets the service recognise the second request as the first charge. The balance
  // therefore stays at 499 and does not become 998, although two requests arrived.
  EXPECT_EQ(keys[0], keys[1]);
  EXPECT_EQ(balance(), 499);
  EXPECT_EQ(shownToastText(), "$4.99 added to your balance");
}

TEST_F(AddMoneyUiTest, AKeptChargeIsRecalledOnOpeningEvenForARemovedCard) {
  openHost();
  // A charge of $9.99 kept from an earlier run, on a card since removed.
  SavedCardPress kept{.cents = 999,
                      .key = "kept-key-1",
                      .card = api::ApiPaymentMethod(nlohmann::json{
                          {"id", "pm_gone"}, {"brand", "mastercard"}, {"last4", "4444"}, {"is_default", false}}),
                      .at = time.clock.now(),
                      .unanswered = true};
  // The store holds one JSON object with the kept charges under their account ids. It has to be
  // filled before the sheet opens, as opening is what recalls the charge.
  store->values[WalletStore::kPressKey] = nlohmann::json{{kAccount, kept.toKept()}}.dump();
  ui::AddMoneySheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return state->wallet().savedChargeUnanswered() == 999; }));
  // The card list of the service has only the Visa. The removed card's row is built from the kept
  // charge and stands first, so the retry can still name the card it was for.
  EXPECT_EQ(sheet->cardRowIds(), (std::vector<std::string>{"saved-card-pm_gone", "saved-card-pm_visa",
                                                           "use-another-card"}));
  EXPECT_EQ(sheet->chosenCardId(), "pm_gone");
  EXPECT_EQ(sheet->amounts().selectedIndex(), 1u) << "$9.99 whatever the preset";
  EXPECT_EQ(sheet->buttonLabel(), "Try again with Mastercard 4444");
  ::zelvo::test::settle(window);
  screenshot("add_money_recalled");

  // The service never got it: the repeat carries the kept key and the card it was for.
  runTask(sheet->_submitSaved());
  ASSERT_EQ(topUpKeys(), std::vector<std::string>{"kept-key-1"});
  EXPECT_EQ(cloud.requestsTo("POST", kTopUp)[0].json()["payment_method_id"], "pm_gone");
  ASSERT_TRUE(sheetClosed());
}

TEST_F(AddMoneyUiTest, CardPaymentsOffGoOnToTheProvidersPageWithTheSameAmount) {
  openHost();
  ui::AddMoneySheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  press(sheet->amounts().chip(4));
  ASSERT_TRUE(runLoopUntil([&] { return sheet->chosenCents() == 4999; }));
  cloud.script("POST", kTopUp, Answer::error(503, "card_payments_disabled", "Off."), 1);
  press(sheet->mainButton());
  ASSERT_TRUE(sheetClosed());
  // One press led to both requests: the charge was refused with card payments off, and the sheet
  // went on to checkout with the 4999 already chosen.
  ASSERT_EQ(cloud.requestsTo("POST", kCheckout).size(), 1u);
  EXPECT_EQ(cloud.requestsTo("POST", kCheckout)[0].json()["amount_cents"], 4999);
  EXPECT_EQ(browser.targets, std::vector<std::string>{"https://pay.example.test/checkout/1"});
  EXPECT_EQ(shownToastText(), "Stripe opened in your browser. Finish paying there.");

  // Without checkout either: the sheet says so and stays.
  state->wallet().savedCardsResumed();
  cloud.billing().paymentOptions = {{"payment_options", {{"checkout", false}}}};
  runTask(state->wallet().loadWallet());
  sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->savedView());
  cloud.script("POST", kTopUp, Answer::error(503, "card_payments_disabled", "Off."), 1);
  runTask(sheet->_submitSaved());
  EXPECT_EQ(sheet->note(), "Card payment is not available right now.");
  EXPECT_FALSE(sheet->savedView());
  EXPECT_EQ(sheet->paymentLineShown(), "Card payment is not available right now.")
      << "said once: by the closed browser view's line, not again as a note";
  EXPECT_FALSE(sheet->noteLineShown());
  EXPECT_FALSE(sheet->mainButton().isEnabled());
  // Still the one request from the first half: with checkout closed, the refused charge does not
  // try the provider's page.
  EXPECT_EQ(cloud.requestsTo("POST", kCheckout).size(), 1u);
  navigator.maybePop();
  ASSERT_TRUE(sheetClosed());
}

TEST_F(AddMoneyUiTest, AnAnswerAfterTheSheetClosedIsAToastInTheWindow) {
  openHost();
  ui::AddMoneySheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  // A case without an answer stands for a charge that succeeds; its reply is built in the handler
  // below, since it has to report the balance after the credit.
  const struct {
    std::optional<Answer> answer;
    std::string toast;
  } cases[] = {
      {std::nullopt, "$9.99 added to your balance"},
      {Answer::error(402, "card_declined", "Your card was declined."), "Your card was declined."},
      {Answer::error(402, "payment_action_required", "Confirm.", false,
                     {{"action_url", "https://bank.example.test/3ds/1"}}),
       "Your bank wants to confirm. Finish in your browser."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    // The first round uses the sheet opened above. Later rounds open a new one, because the
    // pointer is cleared once its sheet has closed.
    if (!sheet) sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    if (c.answer) {
      cloud.script("POST", kTopUp, Answer(*c.answer).withDelay(2s), 1);
    } else {
      cloud.script(
          "POST", kTopUp,
          [this](const fakecloud::Request&) {
            // The credit comes before the answer is built, so balance_cents already includes the
            // 999.
            cloud.billing().credit(kAccount, 999);
            return Answer::json({{"balance_cents", balance()}}).withDelay(2s);
          },
          1);
    }
    press(sheet->mainButton());
    ASSERT_TRUE(runLoopUntil([&] { return sheet->busy(); }));
    EXPECT_EQ(sheet->buttonLabel(), "Paying…");
    // Waits until the service holds the answer back. Only then is the charge under way with its
    // delay running, so the sheet closes before the answer and the clock step below releases it.
    ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
    navigator.maybePop();
    ASSERT_TRUE(sheetClosed());
    sheet = nullptr;
    // Matches the two seconds of delay on the answers. The charge has to live on without its sheet
    // for the toast to appear now.
    time.clock.advance(2s);
    EXPECT_TRUE(runLoopUntil([&] { return shownToastText() == c.toast; })) << shownToastText();
    ui::Toast::dismiss();
  }
}

TEST_F(AddMoneyUiTest, AnUnconfirmedAddressPaysNothing) {
  openHost(false);
  ui::AddMoneySheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->savedView());
  EXPECT_FALSE(sheet->mainButton().isEnabled());
  EXPECT_TRUE(sheet->banner().get_visible());
  pressRow(*sheet, "use-another-card");
  // Gives a checkout request wrongly started by the press the chance to go out before the list is
  // checked for being empty.
  drainLoop();
  EXPECT_TRUE(cloud.requestsTo("POST", kCheckout).empty());
  EXPECT_FALSE(sheet->busy());
  ::zelvo::test::settle(window);
  screenshot("add_money_unconfirmed");

  // The browser view too.
  cloud.billing().cards(kAccount) = nlohmann::json::array();
  // Reading the now empty card list turns the open sheet from its saved view to the browser view,
  // so both are checked without opening a second sheet.
  runTask(state->wallet().loadPaymentMethods());
  ASSERT_FALSE(sheet->savedView());
  EXPECT_FALSE(sheet->mainButton().isEnabled());
  EXPECT_TRUE(sheet->banner().get_visible());
  navigator.maybePop();
  ASSERT_TRUE(sheetClosed());
}

TEST_F(AddMoneyUiTest, EveryAddMoneyActionOfTheAppOpensTheSheet) {
  openHost();
  ui::defineWalletPages();
  // The 2000 cents are passed on as the shortfall. The $19.99 preset would be one cent short, so
  // the next one, 2499, is expected.
  ui::Pages::run(ui::ActionKey::showTopUpSheet, {.from = host, .cents = 2000});
  ui::AddMoneySheet* sheet = waitForSheet<ui::AddMoneySheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->chosenCents(), 2499);
  EXPECT_EQ(sheet->shortNoteShown(), "Short by $20.00. The amount chosen covers it.");
  navigator.maybePop();
  // This sheet was opened by the registered action and not through sheetTask, so sheetClosed
  // cannot tell when it is gone; the navigator is asked instead.
  runLoopUntil([&] { return topSheetOf<ui::AddMoneySheet>(navigator) == nullptr; });
}

}  // namespace
}  // namespace zelvo::test
