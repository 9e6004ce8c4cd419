// The Store page's special offers over the service double: choosing one with the pointer, its condition, the
// buy button's words, buying it once under its key from the staged layout, the embedded checkout taking it from
// the one-page layout, and a region change that drops an offer not sold there.
#include <gtkmm.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/fake_cloud.h"
#include "cloud/offer_routes.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/run_task.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/checkout/checkout_sheet.h"
#include "ui/screens/provisioning/provisioning_screen.h"
#include "ui/screens/shell/shell_fixture.h"
#include "ui/screens/store/offer_row.h"
#include "ui/screens/store/store_blocks.h"
#include "ui/screens/store/store_screen.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using fakecloud::Request;
using models::BillingTerm;
using models::Region;
using Json = nlohmann::json;

const std::string kOffersAccount(fakecloud::kDemoAccountId);

class StoreOffersUiTest : public ShellFixture {
 protected:
  StoreOffersUiTest() {
    cloud.billing().credit(kOffersAccount, 100000);
    ui::applyPalette(theme::AppPalette::dark());
    // The limited offer ends 60 hours after the app's virtual now.
    for (Json& offer : fakecloud::offersOf(cloud)) {
      if (offer["id"] == "flash_2d") offer["ends_at"] = "2026-01-03T21:00:00Z";
    }
  }
  void TearDown() override { ui::applyPalette(theme::AppPalette::dark()); }

  ui::StoreScreen& openStore(int width) {
    if (!state->signedIn()) signInDemo();
    resize(width, 900);
    auto page = ui::Pages::build(ui::PageKey::store);
    auto* store = dynamic_cast<ui::StoreScreen*>(page.get());
    EXPECT_NE(store, nullptr);
    openPage(std::move(page));
    runLoopUntil([&] { return store->offerRow() != nullptr && store->offerRow()->layout().cardWidth > 0; });
    drainLoop();
    test::settle(window);
    return *store;
  }
  template <class T>
  T* onTop() {
    ui::Route* top = navigator.current();
    return top ? findWidget<T>(top->widget()) : nullptr;
  }
  std::vector<Json> bodiesBought() {
    std::vector<Json> bodies;
    for (const Request& sent : cloud.requestsTo("POST", "/v1/devices")) bodies.push_back(sent.json());
    return bodies;
  }
};

TEST_F(StoreOffersUiTest, ChoosingAnOfferInTheStagedLayoutBuysItOnceUnderItsKey) {
  ui::StoreScreen& store = openStore(800);
  ASSERT_EQ(store.body(), ui::StoreScreen::Body::staged);
  ui::OfferRow& row = *store.offerRow();
  ASSERT_EQ(row.cardCount(), 4u);  // the pro plan's, shortest first
  EXPECT_NE(row.getTheApp(), nullptr);
  EXPECT_EQ(row.condition(), nullptr);
  EXPECT_EQ(store.buyButton()->options().semanticLabel.value_or(""), "Create phone");
  screenshot("store_offers_staged_dark");

  clickMiddleOf(window, *row.card("flash_2d"));
  ASSERT_TRUE(runLoopUntil([&] { return store.effective() && store.effective()->offer; }));
  drainLoop();
  test::settle(window);
  EXPECT_EQ(store.effective()->offer->id, "flash_2d");
  ASSERT_EQ(store.offerRow(), &row);  // kept across the page's rebuild
  ASSERT_NE(row.condition(), nullptr);
  EXPECT_EQ(row.conditionText(), "Up to 2 per account · Ends in 2 days");
  EXPECT_EQ(store.summaryBar()->orderLine(), "Pro · 2 days");
  EXPECT_EQ(store.buyButton()->options().semanticLabel.value_or(""), "Get this offer");
  screenshot("store_offer_chosen_staged_dark");

  // A term clears the offer; the offer again, then buying: the answer is lost once, the same key charges once.
  store.selectTerm(BillingTerm::month);
  drainLoop();
  EXPECT_FALSE(store.effective()->offer);
  clickMiddleOf(window, *row.card("flash_2d"));
  ASSERT_TRUE(runLoopUntil([&] { return store.effective()->offer.has_value(); }));
  drainLoop();
  const std::int64_t before = cloud.billing().balance(kOffersAccount);
  store.buyButton()->options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::CheckoutSheet>() != nullptr; }));
  ui::CheckoutSheet& sheet = *onTop<ui::CheckoutSheet>();
  ASSERT_TRUE(runLoopUntil([&] { return sheet.canCreate(); }));
  ASSERT_TRUE(sheet.inputs().offer.has_value());
  EXPECT_EQ(sheet.inputs().offer->id, "flash_2d");
  cloud.script("POST", "/v1/devices", [&](const Request& request) {
    (void)cloud.routedAnswer(request);
    return Answer::dropped();
  }, 1);
  sheet.create();
  ASSERT_TRUE(runLoopUntil([&] { return bodiesBought().size() == 1 && !sheet.busy(); }));
  sheet.create();
  ASSERT_TRUE(runLoopUntil([&] { return onTop<ui::ProvisioningScreen>() != nullptr; }));
  const auto sent = cloud.requestsTo("POST", "/v1/devices");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  EXPECT_EQ(sent[0].json().value("offer", ""), "flash_2d");
  EXPECT_FALSE(sent[0].json().contains("term"));
  EXPECT_EQ(before - cloud.billing().balance(kOffersAccount), 199);
}

TEST_F(StoreOffersUiTest, TheOnePageLayoutEmbedsTheChosenOfferAndARegionWithoutItClearsIt) {
  ui::StoreScreen& store = openStore(1200);
  ASSERT_EQ(store.body(), ui::StoreScreen::Body::onePage);
  store.selectPlan(0);  // basic: a sale month and a week for US East only
  ASSERT_TRUE(runLoopUntil([&] { return store.offerRow() && store.offerRow()->card("us_week"); }));
  drainLoop();
  test::settle(window);
  ui::OfferRow& row = *store.offerRow();
  EXPECT_EQ(row.layout().padding, 0);
  EXPECT_FALSE(row.card("us_week")->isActive());
  EXPECT_EQ(row.card("us_week")->text().footLine, "Not in Europe West");

  clickMiddleOf(window, *row.card("spring_month"));
  ASSERT_TRUE(runLoopUntil([&] { return store.embedded() && store.embedded()->inputs().offer.has_value(); }));
  drainLoop();
  test::settle(window);
  EXPECT_EQ(store.embedded()->inputs().offer->id, "spring_month");
  EXPECT_EQ(store.embedded()->buttonLabel(), "Buy for $6.99");
  screenshot("store_offer_one_page_dark");

  // US East: the week is offered there, and the chosen sale month, without a region list, stays.
  Region usEast;
  for (const Region& region : state->catalogue().regions())
    if (region.code == "us-east") usEast = region;
  store.selectRegion(usEast);
  drainLoop();
  EXPECT_EQ(store.effective()->offer->id, "spring_month");
  clickMiddleOf(window, *store.offerRow()->card("us_week"));
  ASSERT_TRUE(runLoopUntil([&] { return store.effective()->offer && store.effective()->offer->id == "us_week"; }));
  drainLoop();
  ASSERT_NE(store.offerRow()->condition(), nullptr);

  // Back to Europe West: the week is not offered there and goes.
  Region euWest;
  for (const Region& region : state->catalogue().regions())
    if (region.code == "eu-west") euWest = region;
  store.selectRegion(euWest);
  drainLoop();
  EXPECT_FALSE(store.effective()->offer);
  EXPECT_FALSE(store.embedded()->inputs().offer);

  ui::applyPalette(theme::AppPalette::light());
  navigator.maybePop();
  ui::StoreScreen& light = openStore(1200);
  clickMiddleOf(window, *light.offerRow()->card("trial_3d"));
  ASSERT_TRUE(runLoopUntil([&] { return light.effective()->offer.has_value(); }));
  drainLoop();
  test::settle(window);
  screenshot("store_offer_one_page_light");
}

}  // namespace
}  // namespace zelvo::test
