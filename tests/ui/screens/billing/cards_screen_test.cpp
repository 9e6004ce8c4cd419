// The saved cards page over a signed-in app state of the service double: its states, adding a card on the
// provider's page and looking for it afterwards, removing one (asked first) and making one the default.
#include "ui/screens/billing/cards_screen.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/platform/host.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/wallet/wallet_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;

const std::string kCardsAccount(fakecloud::kDemoAccountId);
constexpr const char* kCards = "/v1/billing/payment-methods";
constexpr const char* kSetup = "/v1/billing/payment-methods/setup";

class CardsUiTest : public AppWindowFixture {
 protected:
  CardsUiTest() {
    env.set(Host::kTestModeVariable, std::nullopt);  // pages "open" in the recording browser
    ui::Pages::clear();
    ui::defineWalletPages();
  }
  ~CardsUiTest() override {
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
  }

  void addAmex() {
    // The added card is not the default, so it is the one that offers Make default next to the
    // account's Visa.
    cloud.billing().cards(kCardsAccount).push_back(
        {{"id", "pm_amex"}, {"brand", "amex"}, {"last4", "0005"}, {"is_default", false}});
  }
  // Opens the page as the app does and waits for its first read.
  ui::CardsScreen* openCards(bool verified = true) {
    // The flag is changed before signing in, so that the account the app gets at sign-in is
    // already the unconfirmed one.
    if (!verified) cloud.accounts().find(kCardsAccount)->extra["email_verified"] = false;
    signInDemo();
    // Counted after signing in and before the page is built, so a read made by the sign-in itself
    // is not mistaken for the page's own.
    const std::size_t reads = cloud.requestsTo("GET", kCards).size();
    auto page = ui::Pages::build(ui::PageKey::cards);
    auto* cards = dynamic_cast<ui::CardsScreen*>(page.get());
    openPage(std::move(page));
    runLoopUntil([&] { return cloud.requestsTo("GET", kCards).size() > reads; });
    // The wait above ends when the request is recorded; draining the loop lets its answer reach
    // the page.
    drainLoop();
    return cards;
  }
  void press(Gtk::Widget* widget) {
    // An ASSERT leaves this helper and not the test that called it. It keeps the click from being
    // made on a null widget, and the test then goes on with a failure noted.
    ASSERT_NE(widget, nullptr);
    ::zelvo::test::settle(window);  // a row made by the last change is laid out first
    clickMiddleOf(window, *widget);
  }
  void pressRow(ui::CardsScreen& cards, const std::string& key) {
    // The row is looked up by key at each press, since the page may have rebuilt its rows after
    // the last change.
    ui::SettingsRow* row = cards.row(key);
    ASSERT_NE(row, nullptr) << key;
    press(row->surface());
  }

  ScopedEnv env;
  RecordingOpener browser;
};

TEST_F(CardsUiTest, TheCardsShowAfterASpinnerEachWithItsButtons) {
  addAmex();
  cloud.script("GET", kCards,
               [this](const fakecloud::Request&) {
                 return Answer::json({{"payment_methods", cloud.billing().cards(kCardsAccount)}}).withDelay(2s);
               },
               1);
  // The steps of openCards are written out here, because the page has to be looked at while its
  // read is still held.
  signInDemo();
  auto page = ui::Pages::build(ui::PageKey::cards);
  auto* cards = dynamic_cast<ui::CardsScreen*>(page.get());
  ASSERT_NE(cards, nullptr);
  openPage(std::move(page));
  // If the wallet already has its cards by now, the page has something to show and no spinner is
  // due, so the spinner is checked just for the case without them.
  if (!state->wallet().paymentMethods()) {
    EXPECT_EQ(cards->bodyShown(), ui::CardsScreen::Body::spinner);
    EXPECT_TRUE(cards->rowKeys().empty());
  }
  // The clock may move only once the answer is held. Moved earlier, the two seconds would pass
  // before the delay had begun, and the list would not appear.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  time.clock.advance(2s);
  ASSERT_TRUE(runLoopUntil([&] { return cards->bodyShown() == ui::CardsScreen::Body::list; }));
  EXPECT_EQ(cards->rowKeys(), (std::vector<std::string>{"card-pm_visa", "card-pm_amex", "add-a-card"}));
  EXPECT_FALSE(cards->showsEmpty());
  EXPECT_EQ(cards->rowButton("card-pm_visa", "make-default"), nullptr) << "the default has no Make default";
  ASSERT_NE(cards->rowButton("card-pm_amex", "make-default"), nullptr);
  ASSERT_NE(cards->rowButton("card-pm_visa", "remove"), nullptr);
  ASSERT_NE(cards->rowButton("card-pm_amex", "remove"), nullptr);
  // The accessible name carries the brand and last digits, since the same button stands on several
  // rows and would otherwise sound alike.
  EXPECT_EQ(cards->rowButton("card-pm_amex", "make-default")->get_accessible()->get_name(),
            "Make Amex 0005 the default");
  EXPECT_EQ(cards->rowButton("card-pm_amex", "remove")->get_accessible()->get_name(), "Remove Amex 0005");
  ::zelvo::test::settle(window);
  screenshot("cards_page");
  ui::applyPalette(theme::AppPalette::light());
  ::zelvo::test::settle(window);
  screenshot("cards_page_light");
  ui::applyPalette(theme::AppPalette::dark());

  // Making the other card the default.
  press(cards->rowButton("card-pm_amex", "make-default"));
  ASSERT_TRUE(runLoopUntil([] { return shownToastText() == "Amex 0005 is now your default card"; }));
  // The body is compared as a whole: the change sends is_default and nothing else.
  EXPECT_EQ(cloud.requestsTo("PATCH", "/v1/billing/payment-methods/{method}").at(0).json(),
            (nlohmann::json{{"is_default", true}}));
  // The default has moved, so the buttons trade places: the Amex loses Make default and the Visa
  // gains it.
  ASSERT_TRUE(runLoopUntil([&] { return cards->rowButton("card-pm_amex", "make-default") == nullptr; }));
  EXPECT_NE(cards->rowButton("card-pm_visa", "make-default"), nullptr);

  // A refused change is an error toast.
  cloud.script("PATCH", "/v1/billing/payment-methods/{method}", Answer::error(409, "busy", "Try in a moment."), 1);
  press(cards->rowButton("card-pm_visa", "make-default"));
  // The toast shows the service's own message for this refusal.
  EXPECT_TRUE(runLoopUntil([] { return shownToastText() == "Try in a moment."; }));
}

TEST_F(CardsUiTest, WithoutCardsOrSetupOnlyTheEmptyLineShows) {
  cloud.billing().cards(kCardsAccount) = nlohmann::json::array();
  // Scripted without a count, unlike the single refusals in the other tests.
  cloud.script("POST", kSetup, Answer::error(404, "unknown", "Not found."));
  ui::CardsScreen* cards = openCards();
  ASSERT_NE(cards, nullptr);
  EXPECT_TRUE(cards->showsEmpty());
  EXPECT_EQ(cards->rowKeys(), std::vector<std::string>{"add-a-card"}) << "card setup is offered until it is refused";

  // The service has no setup route: no note, and the row goes.
  pressRow(*cards, "add-a-card");
  // Both conditions are needed: the page is also not busy before the press has been handled, so
  // the recorded request tells that the attempt has really taken place.
  ASSERT_TRUE(runLoopUntil([&] { return !cards->busy() && cloud.requestsTo("POST", kSetup).size() == 1; }));
  ASSERT_TRUE(runLoopUntil([&] { return cards->rowKeys().empty(); }));
  EXPECT_EQ(cards->note(), std::nullopt);
  EXPECT_TRUE(cards->showsEmpty());
  EXPECT_TRUE(browser.targets.empty());
  ::zelvo::test::settle(window);
  screenshot("cards_page_empty");
}

TEST_F(CardsUiTest, RemovingACardAsksFirst) {
  addAmex();
  ui::CardsScreen* cards = openCards();
  ASSERT_NE(cards, nullptr);
  // The depth with just the page open. Coming back to it, with the current route fully shown,
  // means the sheet is gone and the next step meets no leftover of it.
  const std::size_t depth = navigator.depth();
  press(cards->rowButton("card-pm_amex", "remove"));
  ui::ConfirmationSheet* asked = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(asked, nullptr);
  asked->cancel();
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == depth && navigator.current()->isShown(); }));
  drainLoop();
  EXPECT_TRUE(cloud.requestsTo("DELETE", "/v1/billing/payment-methods/{method}").empty()) << "cancelled: nothing";
  EXPECT_EQ(cloud.billing().cards(kCardsAccount).size(), 2u);

  // Gives a copy, because the wallet's list changes while the removal runs. If the id is not
  // listed, a card holding nothing but that id stands in for it.
  auto cardOf = [&](const std::string& id) {
    for (const api::ApiPaymentMethod& card : *state->wallet().paymentMethods())
      if (card.id() == id) return card;
    return api::ApiPaymentMethod(nlohmann::json{{"id", id}});
  };
  // The removal is started as a task here and not by a press, so that the test can later wait for
  // its end.
  RunningTask<void> removal(cards->_remove(cardOf("pm_amex")));
  asked = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(asked, nullptr);
  ::zelvo::test::settle(window);
  screenshot("cards_remove_asked");
  asked->confirm();
  ASSERT_TRUE(runLoopUntil([] { return shownToastText() == "Amex 0005 removed"; }));
  // One request in all: the cancelled attempt sent none and the confirmed one sent one.
  EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/billing/payment-methods/{method}").size(), 1u);
  EXPECT_EQ(cards->rowKeys(), (std::vector<std::string>{"card-pm_visa", "add-a-card"}));

  // Gone on the service meanwhile: its refusal as an error toast.
  cloud.billing().cards(kCardsAccount) = nlohmann::json::array();
  // The first removal has to be over and its sheet closed before the second starts; otherwise
  // waitForSheet could find the old sheet and confirm that one.
  runLoopUntil([&] { return removal.done() && navigator.depth() == depth && navigator.current()->isShown(); });
  RunningTask<void> again(cards->_remove(cardOf("pm_visa")));
  asked = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(asked, nullptr);
  asked->confirm();
  EXPECT_TRUE(runLoopUntil([] { return shownToastText() == "This card is no longer saved."; }));
}

TEST_F(CardsUiTest, AddingACardOpensTheProvidersPageAndWaitsForTheCard) {
  ui::CardsScreen* cards = openCards();
  ASSERT_NE(cards, nullptr);
  pressRow(*cards, "add-a-card");
  ASSERT_TRUE(runLoopUntil([] { return shownToastText() == "Stripe opened in your browser. Finish there."; }));
  EXPECT_EQ(browser.targets, std::vector<std::string>{"https://pay.example.test/setup/1"});
  // Opening the browser ends the page's own work. The wallet stays in the away phase, which is
  // where the return from the provider picks up.
  EXPECT_FALSE(cards->busy());
  EXPECT_EQ(state->wallet().cardSetupPhase(), CardSetupPhase::away);

  // Back from the page with a card said to be added, but none appears in the reads.
  ui::Toast::dismiss();
  drainLoop();
  // The count before the return is the base for the reads checked below.
  const std::size_t reads = cloud.requestsTo("GET", kCards).size();
  state->wallet().cardSetupLinkedBack(api::CardsReturn::added);
  // Each wait starts once the read before it has answered: time moves a second at every turn of the loop (kept
  // turning by a tick), far inside the late phase's minute.
  sigc::connection tick = Glib::signal_timeout().connect([] { return true; }, 5);
  const bool late = runLoopUntil([&] {
    if (cards->showsLate()) return true;
    time.clock.advance(1s);
    return false;
  });
  // Stopped before the assertion, because a failing ASSERT leaves the test at once and the timer
  // would go on firing.
  tick.disconnect();
  ASSERT_TRUE(late);
  // One read is made straight away and one after each delay in the table, so n delays give n + 1
  // new reads before the page says that the card is late.
  EXPECT_EQ(cloud.requestsTo("GET", kCards).size(), reads + 1 + std::size(WalletStore::kCardReadDelays));
  ::zelvo::test::settle(window);
  screenshot("cards_page_late");

  // It shows up after all.
  cloud.billing().saveCard(kCardsAccount);
  runTask(state->wallet().loadPaymentMethods());
  // The Visa, the newly saved card and the row for adding one.
  EXPECT_EQ(cards->rowKeys().size(), 3u);
}

TEST_F(CardsUiTest, ARefusedSetupIsThePagesNote) {
  ui::CardsScreen* cards = openCards();
  ASSERT_NE(cards, nullptr);
  // The error code decides the note, not the status: two of these refusals are 502 and read
  // differently. The setup_busy refusal shows the service's own words.
  const struct {
    Answer answer;
    std::string note;
  } refusals[] = {
      {Answer::error(503, "card_payments_disabled", "Off."), "Adding a card isn't available right now."},
      {Answer::error(502, "checkout_unavailable", "Down."), "Stripe's page couldn't be opened. Try again in a moment."},
      {Answer::error(502, "bad_gateway", "Down."), "Stripe could not open the page. Try again."},
      {Answer::error(409, "setup_busy", "One at a time."), "One at a time."},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.note);
    // Each refusal is scripted for one request, so it is used up before the next turn scripts its
    // own.
    cloud.script("POST", kSetup, refusal.answer, 1);
    runTask(cards->_add());
    EXPECT_FALSE(cards->busy());
    EXPECT_EQ(cards->note(), refusal.note);
  }
  // The browser would not take the page.
  browser.outcome = {false, {}};
  runTask(cards->_add());
  EXPECT_EQ(cards->note(), "Stripe could not open the page. Try again.");
  // The row stays, so adding can be tried again, whereas a setup route answering 404 takes the row
  // away.
  EXPECT_NE(cards->row("add-a-card"), nullptr);
}

TEST_F(CardsUiTest, AnUnconfirmedAddressSendsNothing) {
  ui::CardsScreen* cards = openCards(false);
  ASSERT_NE(cards, nullptr);
  pressRow(*cards, "add-a-card");
  ASSERT_TRUE(runLoopUntil([&] { return cards->note().has_value(); }));
  EXPECT_EQ(cards->note(), "Confirm your email to pay by card.");
  // The note can appear before a stray request would, so the loop is drained first and the empty
  // lists then mean that neither the service nor the browser was asked.
  drainLoop();
  EXPECT_TRUE(cloud.requestsTo("POST", kSetup).empty());
  EXPECT_TRUE(browser.targets.empty());
}

}  // namespace
}  // namespace zelvo::test
