// The Store's special offers in a real window: the row's widths fitting and scrolling (under the page's margins),
// the cards' looks, taps by the pointer (the chosen offer, an app-only one, one not offered here) and a rebuild.
#include "ui/screens/store/offer_row.h"

#include <gtkmm.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/screens/store/offer_emblem.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::test {
namespace {

using models::BillingTerm;
using models::Plan;
using models::Region;
using models::SpecialOffer;

Plan offersPlan() {
  return {.id = "pro",
          .name = "Pro",
          .monthlyPrice = 19.99,
          .androidVersions = {"Android 14"},
          .terms = {{.id = "3days", .days = 3, .priceCents = 399, .listPriceCents = 399},
                    {.id = "month", .days = 30, .priceCents = 1999, .listPriceCents = 1999}}};
}

Region offersRegion(std::string code, std::string name) {
  Region region;
  region.code = std::move(code);
  region.name = std::move(name);
  region.available = true;
  return region;
}

// One of each look: a free trial, a bonus bundle, a limited offer below its list price, one for the app only and
// one offered in another region.
std::vector<SpecialOffer> offersShown() {
  return {
      {.id = "trial", .plan = "pro", .kind = "new_user", .hours = 72, .priceCents = 0},
      {.bonusHours = 72, .id = "bonus", .plan = "pro", .kind = "bonus", .hours = 168, .priceCents = 499},
      {.id = "flash", .plan = "pro", .kind = "limited", .tag = "48-hour deal with a long name", .listPriceCents = 399,
       .perAccountLimit = 2, .hours = 48, .priceCents = 199},
      {.appOnly = true, .id = "app", .plan = "pro", .kind = "new_user", .tag = "App trial", .hours = 24},
      {.regions = std::vector<std::string>{"US-EAST"}, .id = "us", .plan = "pro", .kind = "promo", .tag = "US launch",
       .hours = 168, .priceCents = 299},
  };
}

// The row on a page with the staged layout's side margins; a new row takes the place of the one before.
class OfferRowPage : public Gtk::Box {
 public:
  OfferRowPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("offer-row-page");
    set_app_paintable(true);
  }
  ~OfferRowPage() override {
    if (row) remove(*row);
  }
  ui::OfferRow& place(ui::OfferRow::Options options) {
    if (row) remove(*row);
    row = std::make_unique<ui::OfferRow>(std::move(options));
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(20);
    pack_start(*row, false, false);
    show_all();
    return *row;
  }
  std::unique_ptr<ui::OfferRow> row;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    ui::setSourceColor(canvas->cobj(), theme::AppColors::bg());
    canvas->paint();
    return Gtk::Box::on_draw(canvas);
  }
};

class OfferRowUiTest : public AppWindowFixture {
 protected:
  void SetUp() override { ui::applyPalette(theme::AppPalette::dark()); }
  void TearDown() override { ui::applyPalette(theme::AppPalette::dark()); }

  ui::OfferRow& openRow(int width, std::vector<SpecialOffer> offers, std::optional<std::string> chosenId = std::nullopt,
                        double inset = 16) {
    resize(width, 700);
    const bool first = page_ == nullptr;
    if (first) page_ = new OfferRowPage();
    ui::OfferRow& row = page_->place(ui::OfferRow::Options{
        .plan = offersPlan(),
        .offers = std::move(offers),
        .terms = {BillingTerm::threeDays, BillingTerm::month},
        .chosenId = std::move(chosenId),
        .region = offersRegion("eu-west", "Europe West"),
        .onSelect = [this](const SpecialOffer& offer) { chosen.push_back(offer.id); },
        .inset = inset,
        .now = state->scope().clock().now()});
    if (first) openPage(std::unique_ptr<Gtk::Widget>(page_));
    page_->queue_draw();
    runLoopUntil([&] { return row.layout().cardWidth > 0 && row.get_allocated_width() > 1; });
    drainLoop();
    test::settle(window);
    return row;
  }

  std::vector<std::string> chosen;
  OfferRowPage* page_ = nullptr;  // owned by its route
};

TEST_F(OfferRowUiTest, OneOfferIsTwoHundredWideAndLeftAlignedAndSeveralShareTheWidth) {
  ui::OfferRow& one = openRow(700, {offersShown()[2]});
  EXPECT_FALSE(one.layout().scrolls);
  ui::OfferCard& flash = *one.card("flash");
  EXPECT_EQ(flash.get_allocated_width(), 200);
  EXPECT_EQ(boxIn(window, flash).get_x(), boxIn(window, one).get_x());
  // A deal below its list price: struck price and the saving, the limit as its condition.
  EXPECT_EQ(flash.text().wasPrice, "$3.99");
  EXPECT_EQ(flash.text().saving, 50);
  ASSERT_NE(flash.tag(), nullptr);
  EXPECT_EQ(flash.tag()->emblem().kind(), "limited");

  const std::vector<SpecialOffer> all = offersShown();
  const std::vector<SpecialOffer> three(all.begin(), all.begin() + 3);
  ui::OfferRow& row = openRow(600, three);
  EXPECT_FALSE(row.layout().scrolls);
  const int expected = static_cast<int>((600 - 32 - 20) / 3.0);
  int height = -1;
  for (const char* id : {"trial", "bonus", "flash"}) {
    ui::OfferCard& card = *row.card(id);
    EXPECT_NEAR(card.get_allocated_width(), expected, 1) << id;
    if (height < 0) height = card.get_allocated_height();
    EXPECT_EQ(card.get_allocated_height(), height) << id;  // all as tall as the tallest
  }
  screenshot("offer_row_fitting_dark");
  ui::applyPalette(theme::AppPalette::light());
  openRow(600, three, "bonus");
  screenshot("offer_row_fitting_light");
}

TEST_F(OfferRowUiTest, TooManyToShareScrollSidewaysUnderThePageMarginsOrWithinWithoutAnInset) {
  ui::OfferRow& row = openRow(520, offersShown(), "trial");
  ASSERT_TRUE(row.layout().scrolls);
  for (const char* id : {"trial", "bonus", "flash", "app", "us"}) EXPECT_EQ(row.card(id)->get_allocated_width(), 158);
  // The scrolling row reaches 16 past the row on each side, under the page's margins, its first card 16 in.
  const Gdk::Rectangle rowBox = boxIn(window, row);
  const Gdk::Rectangle strip = boxIn(window, row.scroller());
  EXPECT_EQ(strip.get_x(), rowBox.get_x() - 16);
  EXPECT_EQ(strip.get_width(), rowBox.get_width() + 32);
  EXPECT_EQ(boxIn(window, *row.card("trial")).get_x(), rowBox.get_x());
  ASSERT_NE(row.getTheApp(), nullptr);  // an app-only offer is listed
  ASSERT_NE(row.condition(), nullptr);
  EXPECT_EQ(row.card("us")->text().footLine, "Not in Europe West");
  EXPECT_FALSE(row.card("us")->isActive());
  screenshot("offer_row_scrolling_dark");

  // Wider than its view: the row scrolls sideways.
  Gtk::Adjustment& across = *row.scroller().get_hadjustment().get();
  EXPECT_GT(across.get_upper(), across.get_page_size());

  ui::OfferRow& within = openRow(520, offersShown(), std::nullopt, 0);
  ASSERT_TRUE(within.layout().scrolls);
  EXPECT_EQ(boxIn(window, within.scroller()).get_x(), boxIn(window, within).get_x());
  EXPECT_EQ(within.scroller().get_allocated_width(), within.get_allocated_width());
  EXPECT_EQ(within.condition(), nullptr);  // nothing chosen

  ui::applyPalette(theme::AppPalette::light());
  openRow(520, offersShown(), "flash");
  screenshot("offer_row_scrolling_light");
}

TEST_F(OfferRowUiTest, PointerTapsChooseOpenTheDownloadPageOrDoNothing) {
  RecordingOpener desktop;
  ui::OfferRow& row = openRow(1000, offersShown(), "trial", 0);
  ASSERT_FALSE(row.layout().scrolls);
  ASSERT_NE(row.condition(), nullptr);
  EXPECT_EQ(dynamic_cast<Gtk::Widget*>(row.condition())->get_name(), "store-offer-condition");

  clickMiddleOf(window, *row.card("trial"));  // the chosen one: nothing
  drainLoop();
  EXPECT_TRUE(chosen.empty());

  clickMiddleOf(window, *row.card("us"));  // not offered here: dimmed, untappable
  drainLoop();
  EXPECT_TRUE(chosen.empty());

  clickMiddleOf(window, *row.card("app"));  // only the app may claim it: the download page, never chosen
  ASSERT_TRUE(runLoopUntil([&] { return !desktop.targets.empty(); }));
  EXPECT_EQ(desktop.targets, std::vector<std::string>{"https://zelvo.cloud/download"});
  EXPECT_TRUE(chosen.empty());

  clickMiddleOf(window, *row.card("bonus"));
  drainLoop();
  EXPECT_EQ(chosen, std::vector<std::string>{"bonus"});

  ASSERT_NE(row.getTheApp(), nullptr);
  clickMiddleOf(window, row.getTheApp()->windows());
  ASSERT_TRUE(runLoopUntil([&] { return desktop.targets.size() == 2; }));
  EXPECT_EQ(desktop.targets[1], "https://zelvo.cloud/download/windows");
}

TEST_F(OfferRowUiTest, ARebuildKeepsTheCardsAndTheirEmblemsAndFadesTheSelection) {
  ui::OfferRow& row = openRow(1000, offersShown(), "trial", 0);
  ui::OfferCard* trial = row.card("trial");
  ui::OfferCard* flash = row.card("flash");
  ui::OfferEmblem* emblem = &flash->tag()->emblem();
  EXPECT_EQ(trial->selection(), 1.0);
  EXPECT_EQ(flash->selection(), 0.0);

  ui::OfferRow::Options next{.plan = offersPlan(),
                             .offers = offersShown(),
                             .terms = {BillingTerm::threeDays, BillingTerm::month},
                             .chosenId = "flash",
                             .region = offersRegion("eu-west", "Europe West"),
                             .now = state->scope().clock().now()};
  row.update(next);
  EXPECT_EQ(row.card("flash"), flash);
  EXPECT_EQ(&row.card("flash")->tag()->emblem(), emblem);
  EXPECT_TRUE(flash->selected());
  EXPECT_FALSE(trial->selected());
  EXPECT_LT(flash->selection(), 1.0);  // on its way over 120 ms
  ASSERT_TRUE(runLoopUntil([&] { return flash->selection() == 1.0 && trial->selection() == 0.0; }));
  ASSERT_NE(row.condition(), nullptr);

  // Another region: the cards are made again, "Not in" now on the offers listed elsewhere.
  next.region = offersRegion("us-east", "US East");
  row.update(next);
  drainLoop();
  EXPECT_TRUE(row.card("us")->isActive());
  EXPECT_EQ(row.card("us")->text().footLine, "$0.43/day");
}

}  // namespace
}  // namespace zelvo::test
