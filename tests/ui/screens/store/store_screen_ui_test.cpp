// The Store tab over the service double: what it loads on opening, its two layouts and the views before there are
// plans, buying from either layout (a lost answer repeated under its key buys once), a plan out of stock
// everywhere, the server readout following the double's region probes, and the checkout's own rules as the store
// hands it an order.
#include "ui/screens/store/store_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "cloud/fake_cloud.h"
#include "cloud/probe_site.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/checkout/checkout_sheet.h"
#include "ui/screens/checkout/coupon_box.h"
#include "ui/screens/checkout/order_views.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/screens/provisioning/provisioning_screen.h"
#include "ui/screens/shell/shell_fixture.h"
#include "ui/screens/store/store_blocks.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using fakecloud::Request;
using Json = nlohmann::json;

// The double's demo account. The tests credit, debit and read the balance of this account
// directly, beside what the app does through its requests.
const std::string kStoreAccount(fakecloud::kDemoAccountId);
// The one path for buying a phone, shared by the scripts that answer it and the counts of what was
// sent, so both look at the same route.
constexpr const char* kStoreBuy = "/v1/devices";

// Depth-first search for a widget by name, the root included; the first match wins. Null means no
// such widget is in the tree, which the tests also use to check that something is not shown.
Gtk::Widget* findStoreNamed(Gtk::Widget& root, const std::string& name) {
  if (root.get_name() == name) return &root;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    Gtk::Widget* found = nullptr;
    // forall also visits a container's internal children and cannot be stopped early, so once a
    // match is held the callback skips the remaining siblings.
    container->forall([&](Gtk::Widget& child) {
      if (!found) found = findStoreNamed(child, name);
    });
    return found;
  }
  return nullptr;
}

// Pro is unsold for two different reasons: two open regions list it as sold out, and the third is
// closed altogether with a message of its own. Basic is in no sold-out list, so the open regions
// still sell it.
Json storeRegionsWithProSoldOut() {
  return Json::array({{{"code", "eu-west"}, {"name", "Europe West"}, {"zone", "eu"}, {"plans_sold_out", {"pro"}}},
                      {{"code", "us-east"}, {"name", "US East"}, {"zone", "us"}, {"plans_sold_out", {"pro"}}},
                      {{"code", "ap-south"},
                       {"name", "Asia South"},
                       {"zone", "ap"},
                       {"available", false},
                       {"unavailable_message", "Opening in May"}}});
}

class StoreScreenUiTest : public ShellFixture {
 protected:
  // 100000 cents is $1,000.00, so a short wallet does not block the purchases made here. The one
  // test that needs a short wallet debits it again.
  StoreScreenUiTest() { cloud.billing().credit(kStoreAccount, 100000); }
  // Signs in at the first page, so a test can script the double's catalogue before the session loads it.
  void signInOnce() {
    // The openers call this too, and a test may open more than one page or sign in beforehand, so
    // a second call must do nothing.
    if (!state->signedIn()) signInDemo();
  }
  // The palette is not tied to a window or a page, so a test that ends in light would pass it on
  // to the next one. TearDown also runs when an ASSERT leaves the test early.
  void TearDown() override { ui::applyPalette(theme::AppPalette::dark()); }

  // Opens a fresh store at the given width and waits until it has something to show. The navigator
  // takes over the page, so the returned reference holds only while that page stays on the stack;
  // after a pop, use the one from the next call.
  ui::StoreScreen& openStore(int width) {
    signInOnce();
    // Sized before the page is built, so the store meets its final width from the start.
    resize(width, 900);
    auto page = ui::Pages::build(ui::PageKey::store);
    // Taken before the move below, which leaves the unique pointer empty.
    auto* store = dynamic_cast<ui::StoreScreen*>(page.get());
    EXPECT_NE(store, nullptr);
    openPage(std::move(page));
    // Any body but loading ends the wait, the failed one included. The result is not checked here,
    // so callers assert the body they expect.
    runLoopUntil([&] { return store->body() != ui::StoreScreen::Body::loading; });
    drainLoop();
    test::settle(window);
    return *store;
  }
  // Looks in the top route only, so a page covered by another one is not found. That makes it
  // usable as a wait condition for a page being pushed or closed.
  template <class T>
  T* onTop() {
    ui::Route* top = navigator.current();
    return top ? findWidget<T>(top->widget()) : nullptr;
  }
  // The idempotency key of each purchase request, in the order sent. A request without the header
  // gives an empty string, so the size still equals the number of requests.
  std::vector<std::string> keysSent() {
    std::vector<std::string> keys;
    for (const Request& sent : cloud.requestsTo("POST", kStoreBuy)) keys.push_back(sent.header("idempotency-key").value_or(""));
    return keys;
  }
};

TEST_F(StoreScreenUiTest, OpeningLoadsAndTheLayoutsEitherSideOf960KeepTheChoices) {
  signInOnce();
  // Signing in has already made requests of its own; clearing them lets the counts below cover
  // only what the store page reads.
  cloud.clearRequests();
  // 959 is the last width with the staged layout; the resize to 960 further down is the first with
  // one page.
  ui::StoreScreen& store = openStore(959);
  EXPECT_EQ(store.body(), ui::StoreScreen::Body::staged);
  ASSERT_TRUE(runLoopUntil([&] { return !cloud.requestsTo("GET", "/v1/billing/wallet").empty(); }));
  // The session loaded the catalogue: the page reads the regions again, the offers, and the wallet once drawn.
  EXPECT_GE(cloud.requestsTo("GET", "/v1/regions").size(), 1u);
  // An exact count, because the refresh below is recognised by this number going from 1 to 2.
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/billing/offers").size(), 1u);

  // Start values: the second plan, a month, the first region selling it.
  ASSERT_NE(store.planTabs(), nullptr);
  // Tabs count from zero, so 1 is the second plan.
  EXPECT_EQ(store.planTabs()->selected(), 1);
  ASSERT_NE(store.summaryBar(), nullptr);
  EXPECT_EQ(store.summaryBar()->orderLine(), "Pro · 1 month");
  EXPECT_FALSE(store.summaryBar()->availability());
  ASSERT_NE(store.buyButton(), nullptr);
  EXPECT_TRUE(store.buyButton()->isActive());
  EXPECT_NE(findStoreNamed(store, "store-region-ping"), nullptr);
  screenshot("store_staged_dark");

  // Pulled past the top from a touchpad: the store is read again, as F5 does.
  auto* column = findWidget<Gtk::ScrolledWindow>(store);
  ASSERT_NE(column, nullptr);
  // Emits the scrolled window's own signal instead of imitating a touchpad gesture, so the test
  // covers the page's reaction and not GTK's kinetic scrolling.
  g_signal_emit_by_name(column->gobj(), "edge-overshot", GTK_POS_TOP);
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/billing/offers").size() == 2u; }));
  // Lets the refresh finish before the choices change, so that its answers do not arrive in the
  // middle of the steps below.
  runLoopUntil([&] { return findStoreNamed(store, "store-refreshing") == nullptr; });

  // Basic and a year both differ from the start values, Pro and a month. If the layout change
  // reset the choices, the checks after it would see that.
  store.selectPlan(0);
  store.selectTerm(models::BillingTerm::year);
  drainLoop();
  EXPECT_EQ(store.summaryBar()->orderLine(), "Basic · 1 year");

  // The same page object changes its body here, so the store reference stays good across the
  // resize.
  resize(960, 900);
  ASSERT_TRUE(runLoopUntil([&] { return store.body() == ui::StoreScreen::Body::onePage; }));
  drainLoop();
  test::settle(window);
  // The summary bar belongs to the staged layout. On one page the order is read from the embedded
  // checkout's inputs instead.
  EXPECT_EQ(store.summaryBar(), nullptr);
  ASSERT_NE(store.embedded(), nullptr);
  EXPECT_EQ(store.embedded()->inputs().plan.id, "basic");
  EXPECT_EQ(store.embedded()->inputs().term, models::BillingTerm::year);
  EXPECT_EQ(store.planTabs()->selected(), 0);
  screenshot("store_one_page_dark");

  ui::applyPalette(theme::AppPalette::light());
  // The first store leaves the stack here, so from now on only the new reference may be used.
  navigator.maybePop();
  ui::StoreScreen& light = openStore(1100);
  ASSERT_EQ(light.body(), ui::StoreScreen::Body::onePage);
  screenshot("store_one_page_light");
}

TEST_F(StoreScreenUiTest, AFailedCatalogueOffersTryAgainAndTheSkeletonStandsWhileLoading) {
  // Scripted before openStore, because signing in there is what first loads the catalogue.
  cloud.script("GET", "/v1/plans", Answer::error(503, "unavailable", "Down."));
  ui::StoreScreen& store = openStore(800);
  ASSERT_TRUE(runLoopUntil([&] { return store.body() == ui::StoreScreen::Body::failed; }));
  test::settle(window);
  // A missing widget and one of another type both end up null here, so the single assertion below
  // covers both.
  auto* failed = dynamic_cast<ui::StoreNotice*>(findStoreNamed(store, "store-catalogue-failed"));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->title(), "Couldn't load the plans");
  screenshot("store_failed");

  // The script has to go before the tap, or the retry could meet the same 503 again.
  cloud.clearScripts();
  failed->button().options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return store.body() == ui::StoreScreen::Body::staged; }));

  navigator.maybePop();
  // Shown as a page of its own, so the screenshot does not depend on catching a store in the
  // middle of loading.
  openPage(std::make_unique<ui::StoreSkeleton>());
  test::settle(window);
  screenshot("store_skeleton");
}

TEST_F(StoreScreenUiTest, BuyingFromTheStagedLayoutRepeatsALostAnswerUnderItsKeyAndBuysOnce) {
  ui::StoreScreen& store = openStore(800);
  // The charge is checked as a difference, so it does not matter what the account held before the
  // fixture's credit.
  const std::int64_t before = cloud.billing().balance(kStoreAccount);
  // In the staged layout this button only opens the checkout sheet; the purchase request is sent
  // by the sheet's create().
  store.buyButton()->options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::CheckoutSheet>() != nullptr; }));
  ui::CheckoutSheet& sheet = *onTop<ui::CheckoutSheet>();
  runLoopUntil([&] { return sheet.canCreate(); });
  test::settle(window);
  EXPECT_EQ(sheet.buttonLabel(), "Create phone");
  EXPECT_EQ(sheet.inputs().plan.id, "pro");
  screenshot("store_checkout_sheet");

  // The service makes the phone but the answer is lost: the retry carries the same key.
  cloud.script("POST", kStoreBuy, [&](const Request& request) {
    (void)cloud.routedAnswer(request);
    // The real route has already run by this point, so the phone exists and the money is taken;
    // only the reply is lost. The count of 1 after the lambda lets the second request through to
    // the normal answer.
    return Answer::dropped();
  }, 1);
  sheet.create();
  // Waits for the request to be out and for the sheet to be idle again, so the second create() is
  // a true retry and does not overlap the first.
  ASSERT_TRUE(runLoopUntil([&] { return keysSent().size() == 1 && !sheet.busy(); }));
  // The sheet must survive the lost answer, since it is the one holding the key for the retry.
  EXPECT_EQ(onTop<ui::CheckoutSheet>(), &sheet);
  sheet.create();
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::ProvisioningScreen>() != nullptr; }));
  const std::vector<std::string> keys = keysSent();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], keys[1]);
  // One month of Pro is 1999 cents. Two requests charged separately would have taken 3998.
  EXPECT_EQ(before - cloud.billing().balance(kStoreAccount), 1999);
}

TEST_F(StoreScreenUiTest, BuyingFromTheOnePageLayoutPushesTheNewPhonesSetUpPage) {
  ui::StoreScreen& store = openStore(1200);
  ASSERT_EQ(store.body(), ui::StoreScreen::Body::onePage);
  ASSERT_NE(store.embedded(), nullptr);
  ui::CheckoutSheet& embedded = *store.embedded();
  ASSERT_TRUE(runLoopUntil([&] { return embedded.canCreate(); }));
  // Taken before buying. The embedded checkout is part of the store page, so no sheet is pushed
  // and the set-up page adds exactly one level; replacing the store would leave the depth
  // unchanged.
  const std::size_t depth = navigator.depth();
  embedded.create();
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::ProvisioningScreen>() != nullptr; }));
  EXPECT_EQ(navigator.depth(), depth + 1);  // over the store, which stays
  EXPECT_EQ(cloud.requestsTo("POST", kStoreBuy).size(), 1u);
}

TEST_F(StoreScreenUiTest, APlanOutOfStockEverywhereIsSaidAndCannotBeBought) {
  cloud.script("GET", "/v1/regions", [](const Request&) { return Answer::json({{"regions", storeRegionsWithProSoldOut()}}); });
  ui::StoreScreen& store = openStore(800);
  ASSERT_NE(store.summaryBar(), nullptr);
  EXPECT_EQ(store.summaryBar()->availability(),
            "Pro is out of stock in every region right now. Another plan may be in stock, or check back soon.");
  EXPECT_FALSE(store.buyButton()->isActive());
  EXPECT_EQ(store.planTabs()->tab(1).options().semanticLabel, "Pro, $19.99/mo, most popular, out of stock");
  EXPECT_TRUE(store.planTabs()->badgeRoom());
  auto* card = dynamic_cast<ui::NoRegionsCard*>(findStoreNamed(store, "store-no-regions"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->text().title, "Pro is out of stock right now");
  // This region is closed whatever the plan, so its pill cannot be chosen and gives the message
  // from the region data as its reason.
  auto* closed = dynamic_cast<ui::RegionPill*>(findStoreNamed(store, "store-region-ap-south"));
  ASSERT_NE(closed, nullptr);
  EXPECT_FALSE(closed->choosable());
  EXPECT_EQ(closed->reason(), "Opening in May");
  EXPECT_EQ(closed->subline(), "No servers yet");
  EXPECT_EQ(findStoreNamed(store, "store-region-ping"), nullptr);  // no region sells it: no readout
  screenshot("store_out_of_stock");

  // Another plan in stock: the basic plan sells in the first region.
  store.selectPlan(0);
  drainLoop();
  EXPECT_FALSE(store.summaryBar()->availability());
  EXPECT_TRUE(store.buyButton()->isActive());

  // Back to the sold-out plan for the other layout. With no region to sell it there is no order to
  // hand over, so the page has no embedded checkout and states the same sentence itself.
  store.selectPlan(1);
  resize(1200, 900);
  ASSERT_TRUE(runLoopUntil([&] { return store.body() == ui::StoreScreen::Body::onePage; }));
  EXPECT_EQ(store.embedded(), nullptr);
  EXPECT_EQ(store.unavailableFact(),
            "Pro is out of stock in every region right now. Another plan may be in stock, or check back soon.");
}

// ---- The server readout over the double's region probes

TEST_F(StoreScreenUiTest, TheServerReadoutWaitsForItsProbeThenGradesTheTimeAndAWithheldProbeHasNoAnswer) {
  using namespace std::chrono_literals;
  // Both probes are set up before the store opens, because opening it starts the measuring.
  fakecloud::slowProbe(cloud, "eu-west", 80ms);
  fakecloud::withholdProbe(cloud, "ap-northeast");
  ui::StoreScreen& store = openStore(800);
  // This and the next helper search anew on each call, since the page can replace these widgets
  // when it rebuilds and a kept pointer could outlive its widget.
  auto ping = [&] { return dynamic_cast<ui::RegionPing*>(findStoreNamed(store, "store-region-ping")); };
  auto pill = [&](const std::string& code) {
    return dynamic_cast<ui::RegionPill*>(findStoreNamed(store, "store-region-" + code));
  };
  // True once a region's probe has ended, with or without an answer. A region with no entry yet
  // counts as not measured, and checking count first keeps at() from throwing.
  auto measured = [&](const std::string& code) {
    const auto& latency = state->catalogue().regionLatency();
    return latency.count(code) && !latency.at(code).measuring;
  };

  // The first region selling the plan is chosen; its probe is held, so it reads "…" over unlit bars. The regions
  // answering at once end meanwhile, while the clock stands.
  ASSERT_TRUE(runLoopUntil([&] { return !cloud.requestsTo("GET", "/probe/eu-west").empty() && measured("us-east"); }));
  drainLoop();
  ASSERT_NE(ping(), nullptr);
  EXPECT_EQ(ping()->text().text, "…");
  ASSERT_NE(pill("eu-west"), nullptr);
  EXPECT_TRUE(pill("eu-west")->selected());
  EXPECT_EQ(pill("eu-west")->litBars(), 0);
  EXPECT_EQ(pill("eu-west")->dimColor(), theme::AppColors::onAccent().withAlpha(0.28));

  // Each of its samples answers 80 ms later on the state's clock: a good grade, three bars.
  ASSERT_TRUE(untilDoneMovingOn(time.clock, 80ms, [&] { return measured("eu-west"); }));
  drainLoop();
  ASSERT_NE(ping(), nullptr);
  EXPECT_EQ(ping()->text().kind, store::PingText::Kind::measured);
  EXPECT_EQ(ping()->text().text, "80 ms");
  EXPECT_EQ(ping()->get_accessible()->get_name(), "Europe West, 80 milliseconds");
  EXPECT_EQ(ping()->litBars(), 3);
  EXPECT_EQ(pill("eu-west")->litBars(), 3);
  // The chosen pill draws its lit bars in the on-accent colour instead of the grade's colour; the
  // unchosen one below shows its grade.
  EXPECT_EQ(pill("eu-west")->barColor(), theme::AppColors::onAccent());
  // An unchosen region answering at once: all four bars in the excellent grade's colour.
  ASSERT_NE(pill("us-east"), nullptr);
  EXPECT_EQ(pill("us-east")->litBars(), 4);
  EXPECT_EQ(pill("us-east")->barColor(), models::ConnectionQuality(models::ConnectionQuality::excellent).color());
  test::settle(window);
  screenshot("store_ping_measured_dark");

  // The withheld region, chosen by a click: still "…" until its probe gives up, then "No answer"; it stays
  // choosable with unlit bars.
  ASSERT_NE(pill("ap-northeast"), nullptr);
  // Having no measured time does not stop a region from being chosen; only a region that cannot
  // sell does.
  EXPECT_TRUE(pill("ap-northeast")->choosable());
  clickMiddleOf(window, *pill("ap-northeast"));
  ASSERT_TRUE(runLoopUntil([&] { return pill("ap-northeast") && pill("ap-northeast")->selected(); }));
  drainLoop();
  ASSERT_NE(ping(), nullptr);
  EXPECT_EQ(ping()->text().text, "…");
  // The withheld answer does not come, so it is the time limit that ends this probe. Moving the
  // test clock 2 s passes the limit without really waiting.
  time.clock.advance(2s);
  ASSERT_TRUE(runLoopUntil([&] { return measured("ap-northeast"); }));
  drainLoop();
  ASSERT_NE(ping(), nullptr);
  EXPECT_EQ(ping()->text().kind, store::PingText::Kind::noAnswer);
  EXPECT_EQ(ping()->text().text, "No answer");
  EXPECT_EQ(pill("ap-northeast")->litBars(), 0);
  EXPECT_TRUE(pill("ap-northeast")->choosable());
  // A theme switch while the page is shown: prices and bars take the new palette's colours.
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  auto* price = findWidget<ui::TermPrice>(*store.summaryBar());
  ASSERT_NE(price, nullptr);
  // The expected colours are read after the switch too, so they come from the light palette.
  EXPECT_EQ(price->style().color, theme::AppColors::textPrimary());
  EXPECT_EQ(pill("us-east")->barColor(), models::ConnectionQuality(models::ConnectionQuality::excellent).color());
  // Europe West is no longer the chosen region, so its bars have gone from the on-accent colour to
  // that of its good grade. Asia's pill is now the chosen one and takes the on-accent tint for its
  // unlit bars.
  EXPECT_EQ(pill("eu-west")->barColor(), models::ConnectionQuality(models::ConnectionQuality::good).color());
  EXPECT_EQ(pill("ap-northeast")->dimColor(), theme::AppColors::onAccent().withAlpha(0.28));
  screenshot("store_ping_no_answer_light");
}

// ---- The checkout as the store hands it an order

class CheckoutSheetUiTest : public StoreScreenUiTest {
 protected:
  // Needs a loaded catalogue. An unknown id gives an empty plan, not a failure.
  models::Plan planNamed(const std::string& id) {
    for (const models::Plan& plan : state->catalogue().plans())
      if (plan.id == id) return plan;
    return {};
  }
  models::Region regionNamed(const std::string& code) {
    for (const models::Region& region : state->catalogue().regions())
      if (region.code == code) return region;
    // A code the catalogue does not have still gives a region carrying that code, so the sheet can
    // be opened with it.
    return models::Region::named(code);
  }
  // Opens a checkout for one month in eu-west without a store around it. It does not wait for the
  // wallet, so tests that depend on the balance or on canCreate() wait for that themselves.
  ui::CheckoutSheet& openSheet(const std::string& plan, bool embedded = false) {
    signInOnce();
    // The plan and region below are looked up in the catalogue, so it has to be loaded first.
    runTask(state->catalogue().loadCatalog());
    auto page = std::make_unique<ui::CheckoutSheet>(ui::CheckoutSheet::Options{
        .inputs = {.plan = planNamed(plan), .term = models::BillingTerm::month, .region = regionNamed("eu-west")},
        .embedded = embedded});
    ui::CheckoutSheet& shown = *page;
    openPage(std::move(page));
    drainLoop();
    return shown;
  }
};

TEST_F(CheckoutSheetUiTest, QuantityNamesAndTheCouponDroppedForSeveral) {
  ui::CheckoutSheet& sheet = openSheet("pro");
  EXPECT_EQ(sheet.maxQuantity(), 10);
  EXPECT_EQ(sheet.defaultName(), sheet.nameText().text());
  // Values outside 1 to 10 are refused, not clamped: clamping 11 would leave 10, but the quantity
  // stays 1.
  sheet.setQuantity(0);
  sheet.setQuantity(11);
  EXPECT_EQ(sheet.quantity(), 1);

  // A preview built by hand, so no coupon request is needed: 1999 less 500 is 1499.
  sheet.setCoupon(api::ApiCouponPreview(Json{{"code", "SPRING25"}, {"discount_cents", 500}, {"total_cents", 1499}}));
  drainLoop();
  EXPECT_EQ(sheet.totalCents(), 1499);
  // A coupon holds for a single phone only. Going to three drops it and hides its box, and the
  // total becomes the full 3 times 1999, or 5997.
  sheet.setQuantity(3);
  drainLoop();
  EXPECT_FALSE(sheet.coupon());
  EXPECT_EQ(sheet.totalCents(), 3 * 1999);
  EXPECT_FALSE(sheet.couponBox()->get_visible());
  EXPECT_EQ(sheet.buttonLabel(), "Create 3 phones");

  sheet.nameText().setText("Lab");
  drainLoop();
  EXPECT_EQ(sheet.names(), (std::vector<std::string>{"Lab 1", "Lab 2", "Lab 3"}));
  EXPECT_EQ(sheet.namesLine(), "Numbered in order: your 3 phones will be called Lab 1, Lab 2 and Lab 3.");
  test::settle(window);
  screenshot("checkout_sheet_three");
}

TEST_F(CheckoutSheetUiTest, AShortWalletStopsTheButtonOnlyOnceTheWalletIsRead) {
  // Debits all but 500 cents whatever the balance was, which is less than a month of Basic costs.
  cloud.billing().debit(kStoreAccount, cloud.billing().balance(kStoreAccount) - 500);
  ui::CheckoutSheet& sheet = openSheet("basic");
  // Until the wallet is read its balance is unset and the sheet cannot tell that it is short, so
  // checking earlier would test nothing.
  ASSERT_TRUE(runLoopUntil([&] { return state->wallet().balanceCents().has_value(); }));
  drainLoop();
  EXPECT_TRUE(sheet.isShort());
  EXPECT_FALSE(sheet.canCreate());
  auto* wallet = findWidget<ui::WalletPayment>(sheet);
  ASSERT_NE(wallet, nullptr);
  ASSERT_NE(wallet->addButton(), nullptr);
  test::settle(window);
  screenshot("checkout_sheet_short");
}

TEST_F(CheckoutSheetUiTest, TheMakersNewInputsForgetTheKeysAndReplaceAnUntouchedName) {
  ui::CheckoutSheet& sheet = openSheet("basic", true);
  const std::string basicDefault = sheet.defaultName();
  // Unlike the purchase test, the real route is not run here, so nothing is bought. Only the key
  // that the sheet keeps for an unanswered request matters.
  cloud.script("POST", kStoreBuy, Answer::dropped(), 1);
  ASSERT_TRUE(runLoopUntil([&] { return sheet.canCreate(); }));
  sheet.create();
  ASSERT_TRUE(runLoopUntil([&] { return !sheet.busy() && !cloud.requestsTo("POST", kStoreBuy).empty(); }));
  ASSERT_EQ(sheet.purchase().keptKeys().size(), 1u);

  // Equal inputs: nothing changes, the key stays.
  sheet.setInputs(sheet.inputs());
  EXPECT_EQ(sheet.purchase().keptKeys().size(), 1u);

  // Another plan: a new order; the untouched default name follows the plan.
  checkout::CreationInputs pro = sheet.inputs();
  pro.plan = planNamed("pro");
  sheet.setInputs(pro);
  // An idempotency key stands for one order, so a changed order must not go out under the key of
  // the old one.
  EXPECT_TRUE(sheet.purchase().keptKeys().empty());
  EXPECT_NE(sheet.defaultName(), basicDefault);
  EXPECT_EQ(sheet.nameText().text(), sheet.defaultName());

  // A typed name stays.
  sheet.nameText().setText("Lab phone");
  checkout::CreationInputs back = sheet.inputs();
  back.plan = planNamed("basic");
  sheet.setInputs(back);
  EXPECT_EQ(sheet.nameText().text(), "Lab phone");

  // A region that cannot sell the plan: the card says why and the button stays off.
  checkout::CreationInputs closed = sheet.inputs();
  // This region is in no catalogue, and its name is set by hand because the card's sentence begins
  // with it.
  closed.region = models::Region::named("nowhere");
  closed.region.name = "Nowhere";
  sheet.setInputs(closed);
  EXPECT_EQ(sheet.regionCard(), "Nowhere: No servers available right now. Go back and choose another server.");
  EXPECT_FALSE(sheet.canCreate());
  test::settle(window);
  screenshot("checkout_embedded_region_card");
}

}  // namespace
}  // namespace zelvo::test
