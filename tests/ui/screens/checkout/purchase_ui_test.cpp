// Buying new phones over the service double from a bare checkout (a page holding the runner): the key each phone
// is bought under and when it is forgotten, each refusal's follow-up, partial orders, backing out of the e-mail
// confirmation, and where the made phones lead.
#include "ui/screens/checkout/purchase.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "ui/screens/shell/shell_fixture.h"
#include "support/run_task.h"
#include "support/ui/accessible_find.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/provisioning/provisioning_screen.h"
#include "ui/screens/wallet/add_money_sheet.h"
#include "ui/widgets/announce.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using checkout::PurchaseEnd;
using fakecloud::Answer;
using fakecloud::Request;

const std::string kAccount(fakecloud::kDemoAccountId);
constexpr const char* kBuy = "/v1/devices";

// A checkout reduced to what the runner needs, until the real checkout sheet places it.
class BareCheckout : public Gtk::Box {
 public:
  // Any retry the order came with is replaced by a counter, so a test can tell that "Try again"
  // reached the checkout without buying anything.
  explicit BareCheckout(ui::PurchaseOrder order) : order_(std::move(order)) {
    set_size_request(400, 300);
    order_.retry = [this] { ++retries; };
  }
  // Passes on a watch on alive_, because the purchase can replace this very page with the set-up
  // page while the task is still finishing.
  Task<PurchaseEnd> buy() { return purchase.submit(*this, alive_.watch(), order_); }
  ui::PurchaseOrder& order() { return order_; }

  // Belongs to the page, so the keys it keeps are shared by repeated buys from this checkout and
  // not with another one.
  ui::Purchase purchase;
  int retries = 0;

 private:
  ui::PurchaseOrder order_;
  AliveGuard alive_;
};

// Signs in with a well-filled wallet and records what is announced, so a test can follow an order
// from the request to the page it ends on.
class PurchaseUiTest : public ShellFixture {
 protected:
  PurchaseUiTest() {
    ui::setAnnouncementSink([this](Gtk::Widget&, const std::string& message) { heard.push_back(message); });
    signInDemo();
    runTask(state->catalogue().loadCatalog());
    // 100000 cents cover all the orders here, at 999 a phone. The wallet is loaded after the
    // credit, so the app state knows the new balance too.
    cloud.billing().credit(kAccount, 100000);
    runTask(state->wallet().loadWallet());
  }
  // The sink captures this fixture and has to be taken out before the fixture goes.
  ~PurchaseUiTest() override { ui::setAnnouncementSink(nullptr); }

  // Makes an order for one month of the basic plan, with the phones named "Basic 1", "Basic 2" and
  // so on. With replace set, a single phone's set-up page takes the checkout's place; without it,
  // the page is pushed on top.
  ui::PurchaseOrder order(int phones, bool replace = true) {
    ui::PurchaseOrder made;
    for (const models::Plan& plan : state->catalogue().plans())
      if (plan.id == "basic") made.plan = plan;
    made.region = models::Region::named("eu-west");
    made.term = models::BillingTerm::month;
    for (int i = 1; i <= phones; ++i) made.names.push_back("Basic " + std::to_string(i));
    made.androidVersion = "Android 14";
    made.replace = replace;
    return made;
  }
  // A bare checkout pushed as a page of its own over a plain page.
  BareCheckout& openCheckout(int phones, bool replace = true) {
    // The plain page underneath lets the navigator's depth tell a replaced checkout from one that
    // was covered or cleared away.
    openPage(std::make_unique<Gtk::Box>());
    auto page = std::make_unique<BareCheckout>(order(phones, replace));
    BareCheckout* shown = page.get();
    openPage(std::move(page));
    return *shown;
  }
  // Runs the purchase to its end, so it suits orders that do not stop at a sheet; those use
  // RunningTask instead.
  PurchaseEnd submit(BareCheckout& checkout) { return runTask(checkout.buy()); }
  // Lists the keys in the order of the requests, starting at index from, so a test can leave out
  // earlier attempts. A request without the header gives an empty entry, which keeps the list as
  // long as the number of requests.
  std::vector<std::string> keysSent(std::size_t from = 0) {
    std::vector<std::string> keys;
    const auto sent = cloud.requestsTo("POST", kBuy);
    for (std::size_t i = from; i < sent.size(); ++i) keys.push_back(sent[i].header("idempotency-key").value_or(""));
    return keys;
  }
  std::size_t buys() { return cloud.requestsTo("POST", kBuy).size(); }
  // The route on top of the root navigator shows a widget of type T.
  template <class T>
  T* onTop() {
    ui::Route* top = navigator.current();
    return top ? findWidget<T>(top->widget()) : nullptr;
  }
  std::string toast() { return toastText(); }
  void partialOrder(const fakecloud::Responder& second, const std::string& said);

  std::vector<std::string> heard;
};

TEST_F(PurchaseUiTest, OnePhoneTakesTheCheckoutsPlaceWithItsSetUpPageAndIsPaidOnce) {
  BareCheckout& checkout = openCheckout(1);
  const std::size_t depth = navigator.depth();
  const std::int64_t before = cloud.billing().balance(kAccount);

  EXPECT_EQ(submit(checkout), PurchaseEnd::created);
  drainLoop();

  auto* page = onTop<ui::ProvisioningScreen>();
  ASSERT_NE(page, nullptr);
  // The same depth as before: one page out and one in.
  EXPECT_EQ(navigator.depth(), depth) << "the checkout gave way to the set-up page";
  // rfind with position 0 looks at the start alone, so a result of 0 means that the id begins with
  // this prefix.
  EXPECT_EQ(page->phoneId().rfind("ph_new_", 0), 0u) << page->phoneId();
  EXPECT_NE(state->phones().deviceOrNull(page->phoneId()), nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"Purchase complete. Basic 1 is being set up"}));
  // Exactly one month at 999 cents: a second request that was charged would show here.
  EXPECT_EQ(cloud.billing().balance(kAccount), before - 999);
  screenshot("purchase_one_phone_landed");
}

TEST_F(PurchaseUiTest, OnePhoneFromAnEmbeddedCheckoutPushesItsSetUpPage) {
  BareCheckout& checkout = openCheckout(1, /*replace=*/false);
  const std::size_t depth = navigator.depth();
  EXPECT_EQ(submit(checkout), PurchaseEnd::created);
  drainLoop();
  EXPECT_NE(onTop<ui::ProvisioningScreen>(), nullptr);
  // One deeper than before, as the embedded checkout stays underneath.
  EXPECT_EQ(navigator.depth(), depth + 1);
}

TEST_F(PurchaseUiTest, SeveralPhonesLeadToThePhoneList) {
  {
    SCOPED_TRACE("outside a shell: the window starts over with the shell on its phone list");
    BareCheckout& checkout = openCheckout(2);
    EXPECT_EQ(submit(checkout), PurchaseEnd::created);
    drainLoop();
    // A depth of 1 means that the plain page and the checkout are both gone, with the shell as the
    // new root.
    EXPECT_EQ(navigator.depth(), 1u);
    auto* shell = onTop<ui::AppShell>();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->selectedTab(), 0);
    EXPECT_EQ(heard.back(), "Purchase complete. 2 phones are being set up");
  }
}

TEST_F(PurchaseUiTest, EachPhoneHasItsOwnKeyKeptForARetryOfTheSameOrder) {
  BareCheckout& checkout = openCheckout(2);
  // The first phone's request loses its connection: nothing definite, so the keys stay.
  cloud.script("POST", kBuy, Answer::dropped(), 1);
  EXPECT_EQ(submit(checkout), PurchaseEnd::refused);
  drainLoop();
  ASSERT_EQ(checkout.purchase.keptKeys().size(), 2u);
  const std::vector<std::string> kept = checkout.purchase.keptKeys();
  EXPECT_NE(kept[0], kept[1]);
  // One request against two kept keys: both keys were made before the first phone was asked for,
  // and the order stopped when its answer was lost.
  EXPECT_EQ(keysSent(), (std::vector<std::string>{kept[0]}));
  // Only a refusal for want of a connection offers "Try again", which runs the checkout's own retry.
  ASSERT_NE(ui::Toast::current(), nullptr);
  auto* again = dynamic_cast<ui::PressScale*>(findAccessible(*ui::Toast::current(), "Try again"));
  ASSERT_NE(again, nullptr);
  again->options().onTap();
  // The tap may reach the retry by way of the main loop, so the count is waited for.
  EXPECT_TRUE(runLoopUntil([&] { return checkout.retries == 1; }));

  // The same order again: the same keys, phone by phone.
  const std::size_t before = buys();
  EXPECT_EQ(submit(checkout), PurchaseEnd::created);
  // Counted from before, so just the second attempt is compared: both phones are asked for again
  // under the keys of the first attempt.
  EXPECT_EQ(keysSent(before), kept);
}

TEST_F(PurchaseUiTest, KeysAreForgottenForAChangedOrderAConflictAndAnOrderLevelRefusal) {
  BareCheckout& checkout = openCheckout(1);
  const struct {
    const char* what;
    std::optional<Answer> refusal;  // none: the checkout changes its order instead
    bool kept;
  } cases[] = {
      {"another order", std::nullopt, false},
      {"a conflict", Answer::error(409, "idempotency_conflict", "Key reused."), false},
      {"an order-level refusal", Answer::error(403, "trial_capacity", "Paused."), false},
      {"a phone limit", Answer::error(403, "device_limit_reached", "Limit."), true},
      {"rate limited with any code", Answer::error(429, "slow_down", "Slow."), true},
  };
  // Each case loses a request to get a key, lets something happen to the order, then loses another
  // request and compares the two keys. The same key means that it was kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cloud.script("POST", kBuy, Answer::dropped(), 1);
    ASSERT_EQ(submit(checkout), PurchaseEnd::refused);
    // Copied, because the purchase may forget or replace its keys in the next step.
    const std::string first = checkout.purchase.keptKeys().at(0);
    if (c.refusal) {
      cloud.script("POST", kBuy, *c.refusal, 1);
      EXPECT_EQ(submit(checkout), PurchaseEnd::refused);
    } else {
      checkout.purchase.orderChanged();
    }
    cloud.script("POST", kBuy, Answer::dropped(), 1);
    const std::size_t before = buys();
    EXPECT_EQ(submit(checkout), PurchaseEnd::refused);
    ASSERT_EQ(keysSent(before).size(), 1u);
    EXPECT_EQ(keysSent(before).front() == first, c.kept);
    // Drops the key this case ends with, so the next case starts from a new one.
    checkout.purchase.orderChanged();
  }
}

TEST_F(PurchaseUiTest, EachRefusalGetsItsToastFollowUpAndEnd) {
  BareCheckout& checkout = openCheckout(1);
  const std::string noCapacity = "No capacity in that region right now. Nothing was charged. Pick another one";
  const struct {
    const char* what;
    Answer refusal;
    std::string toast;
    PurchaseEnd end;
    const char* reloaded;  // the read a follow-up starts, if any
  } cases[] = {
      {"region unavailable", Answer::error(409, "region_unavailable", "Gone."), noCapacity, PurchaseEnd::regionSoldOut,
       "/v1/regions"},
      {"no capacity", Answer::error(503, "capacity_unavailable", "Full."), noCapacity, PurchaseEnd::regionSoldOut,
       "/v1/regions"},
      {"offer gone", Answer::error(409, "offer_not_available", "Gone."), "This offer isn't available on your account.",
       PurchaseEnd::refused, "/v1/billing/offers"},
      {"trial only in the app", Answer::error(403, "free_trial_app_only", "Use the phone app."), "Use the phone app.",
       PurchaseEnd::refused, "/v1/billing/offers"},
      {"trial used", Answer::error(403, "free_trial_used", "Used."), "This offer isn't available on your account.",
       PurchaseEnd::refused, nullptr},
      {"rate limited", Answer::error(429, "device_busy", "Busy."), "Too many requests, try again shortly.",
       PurchaseEnd::refused, nullptr},
      {"payments off", Answer::error(403, "card_payments_disabled", "Cards are off."), "Cards are off.",
       PurchaseEnd::refused, nullptr},
      {"anything else", Answer::error(400, "bad_name", "That name won't do."), "That name won't do.",
       PurchaseEnd::refused, nullptr},
  };
  // Where the text is not the service's own, the refusal's kind decides it: the 429 gets the
  // sentence for too many requests although its code is device_busy, while the 400 is shown as the
  // service worded it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first two cases expect the same text, so a toast left over from one could pass for the
    // toast of the next.
    ui::Toast::dismiss();
    // Counted before the purchase, since the follow-up's read may start before submit() returns or
    // some time after it; the wait below accepts both.
    const std::size_t reads = c.reloaded ? cloud.requestsTo("GET", c.reloaded).size() : 0;
    cloud.script("POST", kBuy, c.refusal, 1);
    EXPECT_EQ(submit(checkout), c.end);
    drainLoop();
    EXPECT_EQ(toast(), c.toast);
    if (c.reloaded) {
      EXPECT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", c.reloaded).size() > reads; }));
    }
    EXPECT_NE(onTop<BareCheckout>(), nullptr) << "the checkout stays as it was";
  }
}

TEST_F(PurchaseUiTest, ARefusalForWantOfBalanceAsksForTheWholeOrderAndEndsOnceTheSheetCloses) {
  // Takes away all but 500 cents, and the reload lets the app state see that. The service then
  // refuses even one phone at 999.
  cloud.billing().debit(kAccount, cloud.billing().balance(kAccount) - 500);
  runTask(state->wallet().loadWallet());
  const struct {
    const char* what;
    std::optional<Answer> refusal;
    std::string note;
  } cases[] = {
      // Two phones at 9.99 less the 5.00 there.
      {"no figure from the service", Answer::error(402, "insufficient_balance", "Too low."),
       "Short by $14.98. The amount chosen covers it."},
      // The service's own figure, for the first phone.
      {"the service's figure", std::nullopt, "Short by $4.99. The amount chosen covers it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BareCheckout& checkout = openCheckout(2);
    if (c.refusal) cloud.script("POST", kBuy, *c.refusal, 1);
    // The purchase waits for the sheet to close, so it is started and left running; submit() would
    // wait for an end that this test has yet to bring about.
    RunningTask<PurchaseEnd> running(checkout.buy());
    auto* sheet = waitForSheet<ui::AddMoneySheet>(navigator);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->shortNoteShown(), std::optional<std::string>(c.note));
    // The keys are already forgotten while the sheet is open, so buying again after adding money
    // goes out under new ones.
    EXPECT_TRUE(checkout.purchase.keptKeys().empty());
    EXPECT_FALSE(running.done());
    navigator.maybePop();
    ASSERT_TRUE(runLoopUntil([&] { return running.done(); }));
    EXPECT_EQ(running.result(), PurchaseEnd::refused);
  }
}

// Three phones ordered, the second answered by `second`: the first stays made, the toast says what became of the
// rest, and the phone list follows.
void PurchaseUiTest::partialOrder(const fakecloud::Responder& second, const std::string& said) {
  BareCheckout& checkout = openCheckout(3);
  int calls = 0;
  // No count is given, so this answers all the requests until the scripts are cleared. The first
  // goes through the double's regular handling and really makes a phone.
  cloud.script("POST", kBuy, [&](const Request& request) {
    if (++calls == 2) return second(request);
    return cloud.routedAnswer(request);
  });
  EXPECT_EQ(submit(checkout), PurchaseEnd::created);
  // The script refers to calls and second, which end with this function, so it must be removed
  // before returning.
  cloud.clearScripts();
  drainLoop();
  EXPECT_EQ(calls, 2) << "the order stops at the phone that failed";
  EXPECT_EQ(toast(), said);
  auto* shell = onTop<ui::AppShell>();
  ASSERT_NE(shell, nullptr) << "the phone list";
  EXPECT_EQ(shell->selectedTab(), 0);
}

// Shared by the two cases where the second phone's fate is unknown. It must not say that nothing
// was charged, which the text for a definite refusal does.
const std::string kLost =
    "1 of 3 phones created. No answer came for the next one, so it may have been made: check the phone list.";

TEST_F(PurchaseUiTest, APartialOrderAfterADefiniteRefusalSaysNothingWasChargedForTheRest) {
  partialOrder([](const Request&) { return Answer::error(403, "device_limit_reached", "Limit hit."); },
               "1 of 3 phones created. Nothing was charged for the rest: Limit hit.");
  screenshot("purchase_partial_order");
}

TEST_F(PurchaseUiTest, APartialOrderWhoseNextAnswerWasLostSaysItMayHaveBeenMade) {
  // The double handles the request first, so the second phone is really made, and then its answer
  // is lost. That is the case in which "Nothing was charged" would be untrue.
  partialOrder(
      [this](const Request& request) {
        (void)cloud.routedAnswer(request);
        return Answer::dropped();
      },
      kLost);
}

TEST_F(PurchaseUiTest, APartialOrderWhoseNextPhoneIsStillBeingMadeSaysItMayHaveBeenMade) {
  // The answer says that a request under this key is still being worked on, so the phone may yet
  // appear; the sentence is the same as for a lost answer.
  partialOrder([](const Request&) { return Answer::error(409, "idempotency_in_flight", "Busy."); }, kLost);
}

TEST_F(PurchaseUiTest, BackingOutOfTheEmailConfirmation) {
  // The account itself is marked unconfirmed too, so the double agrees with the scripted refusal.
  cloud.accounts().find(kAccount)->extra["email_verified"] = false;
  const Answer unverified = Answer::error(403, "email_not_verified", "Confirm your email first.");
  {
    SCOPED_TRACE("before any phone: nothing made, keys kept");
    BareCheckout& checkout = openCheckout(1);
    cloud.script("POST", kBuy, unverified, 1);
    // The refusal opens the code sheet and the purchase waits on it, hence a running task. Closing
    // the sheet is what backs out.
    RunningTask<PurchaseEnd> running(checkout.buy());
    ASSERT_NE(waitForSheet<ui::TwoFactorCodeSheet>(navigator), nullptr);
    navigator.maybePop();
    ASSERT_TRUE(runLoopUntil([&] { return running.done(); }));
    EXPECT_EQ(running.result(), PurchaseEnd::backedOut);
    // Nothing was made or definitely refused, so the one phone's key stays for another try at the
    // same order.
    EXPECT_EQ(checkout.purchase.keptKeys().size(), 1u);
    EXPECT_NE(onTop<BareCheckout>(), nullptr);
  }
  {
    SCOPED_TRACE("before the third of three: the two made count");
    BareCheckout& checkout = openCheckout(3);
    int calls = 0;
    cloud.script("POST", kBuy, [&](const Request& request) {
      // The first two requests make their phones, and the confirmation is asked for at the third.
      if (++calls == 3) return unverified;
      return cloud.routedAnswer(request);
    });
    RunningTask<PurchaseEnd> running(checkout.buy());
    ASSERT_NE(waitForSheet<ui::TwoFactorCodeSheet>(navigator), nullptr);
    navigator.maybePop();
    ASSERT_TRUE(runLoopUntil([&] { return running.done(); }));
    // Clears the script before calls, which it refers to, goes out of scope.
    cloud.clearScripts();
    // Backing out ends as backedOut when no phone was made. Here two were, so the order counts as
    // created, the announcement names 2 and the phone list follows.
    EXPECT_EQ(running.result(), PurchaseEnd::created);
    EXPECT_EQ(heard.back(), "Purchase complete. 2 phones are being set up");
    drainLoop();
    auto* shell = onTop<ui::AppShell>();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->selectedTab(), 0);
  }
}

}  // namespace
}  // namespace zelvo::test
