// The pieces of the renew page over a signed-in app state of the service double (no renew page places them yet):
// a group of length rows, the bottom bar and the waiting summary; and the phone list beside a renew page in the
// shell's checkout seat.
#include <gtkmm.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "core/util/fmt.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/route.h"
#include "ui/screens/checkout/checkout_phone_list.h"
#include "ui/screens/checkout/renew_footer.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/shell/swap_column.h"
#include "ui/screens/sidebar/sidebar_phone_row.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::test {
namespace {

using models::BillingTerm;
using models::RenewLength;
using ui::AppShell;
using ui::PageKey;

// Fixture for the renew pieces and the phone list. Its constructor empties the page registry and
// signs in, so a test that needs built pages has to define them itself; its destructor puts back
// what outlives a test, namely the page stack, the registry and the palette.
class RenewPiecesTest : public AppWindowFixture {
 protected:
  RenewPiecesTest() {
    ui::Pages::clear();
    signInDemo();
  }
  ~RenewPiecesTest() override {
    // The rows' tap callbacks hold a reference to this fixture, so the pages are swapped for an
    // empty box while its members still exist.
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::Pages::clear();
    // One test ends in the light palette; the next one has to start from dark.
    ui::applyPalette(theme::AppPalette::dark());
  }

  // The work phone, its plan given a month that saves 10 % and a year on sale without a label.
  models::CloudPhone workPhone() {
    // A copy, so the changes below stay out of the state's own record of the phone.
    models::CloudPhone phone = state->phones().device("ph_work");
    phone.term = BillingTerm::month;
    // Only the year is priced below its list price: 15000 against 20000 cents is 25 % off. The
    // month and the quarter carry their 10 % in savingsPct instead, with equal price and list
    // price.
    phone.plan.terms = {{.id = "week", .days = 7, .priceCents = 599, .listPriceCents = 599},
                        {.id = "month", .days = 30, .priceCents = 1999, .savingsPct = 10, .listPriceCents = 1999},
                        {.id = "quarter", .days = 90, .priceCents = 5397, .savingsPct = 10, .listPriceCents = 5397},
                        {.id = "year", .days = 365, .priceCents = 15000, .listPriceCents = 20000, .onSale = true}};
    return phone;
  }

  // Length rows of the work phone in a group, the waiting summary and the footer with the quarter chosen.
  struct RenewPiecesPage : Gtk::Box {
    RenewPiecesPage(RenewPiecesTest& test, const models::CloudPhone& phone) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
      set_border_width(24);
      // The last value is the struck price. Only the year has one, so only its row can show a
      // "was" price.
      const std::vector<RenewLength> lengths{{BillingTerm::month, 30, 1999, std::nullopt},
                                             {BillingTerm::threeMonths, 90, 5397, std::nullopt},
                                             {BillingTerm::year, 365, 15000, 20000}};
      std::vector<Gtk::Widget*> children;
      for (const RenewLength& length : lengths) {
        // The callback copies the term, because `length` refers into a local vector that is gone
        // once the constructor returns. The fixture is captured by reference and must outlive the
        // page.
        rows.push_back(std::make_unique<ui::LengthRow>(ui::LengthRow::Options{
            .phone = phone,
            .length = length,
            .selected = length.term == BillingTerm::threeMonths,
            .onTap = [&test, term = length.term] { test.taps.push_back(term); }}));
        children.push_back(rows.back().get());
      }
      group = std::make_unique<ui::SettingsGroup>(ui::SettingsGroup::Options{.children = children});
      pack_start(*group, false, false);
      waiting = std::make_unique<ui::SummaryWaiting>(true);
      pack_start(*waiting, false, false);
      // Index 1 is the quarter, the same length the rows mark as selected, so the footer's price
      // is 5397 cents, shown as $53.97.
      footer = std::make_unique<ui::RenewFooter>(
          ui::RenewFooter::Options{.phone = phone, .length = lengths[1], .enabled = true, .onRenew = [] {}}, test.state->clock().now());
      pack_end(*footer, false, false);
      show_all();
    }
    // Members are destroyed in reverse order, so the group would go before the rows it still
    // contains. The rows belong to their unique_ptrs, hence they are taken out here while both
    // sides are alive.
    ~RenewPiecesPage() override {
      for (auto& row : rows) group->remove(*row);
    }
    std::vector<std::unique_ptr<ui::LengthRow>> rows;
    std::unique_ptr<ui::SettingsGroup> group;
    std::unique_ptr<ui::SummaryWaiting> waiting;
    std::unique_ptr<ui::RenewFooter> footer;
  };

  // The reference is taken before the page is moved into the window and is good only as long as
  // that page stays on the stack.
  RenewPiecesPage& openPieces() {
    auto page = std::make_unique<RenewPiecesPage>(*this, workPhone());
    RenewPiecesPage& shown = *page;
    openPage(std::move(page));
    ::zelvo::test::settle(window);
    return shown;
  }

  // Terms reported by the rows' onTap, one entry for each call, in order.
  std::vector<BillingTerm> taps;
};

TEST_F(RenewPiecesTest, LengthRowsTheWaitingSummaryAndTheFooterInBothPalettes) {
  RenewPiecesPage& page = openPieces();
  ASSERT_EQ(page.rows.size(), 3u);
  // The month has a 10 % saving too, but it is the phone's current term, and that badge wins over
  // the saving.
  EXPECT_EQ(page.rows[0]->badge(), (checkout::LengthBadge{"your term", checkout::LengthBadge::Tone::muted}));
  EXPECT_EQ(page.rows[1]->badge(), (checkout::LengthBadge{"Save 10%", checkout::LengthBadge::Tone::online}));
  EXPECT_EQ(page.rows[2]->badge(), (checkout::LengthBadge{"25% off", checkout::LengthBadge::Tone::online}));
  // The price per day is rounded to the cent: 15000 / 365 is 41.1, giving $0.41. The month below
  // gives 1999 / 30, or 66.6, hence $0.67.
  EXPECT_EQ(page.rows[2]->spokenLabel(), "1 year, $150.00, $0.41/day, 25% off, was $200.00");
  EXPECT_EQ(page.rows[2]->price().text().struck, "$200.00");
  EXPECT_FALSE(page.rows[0]->price().text().struck);
  EXPECT_EQ(page.rows[0]->perDay().get_text(), "$0.67/day");
  EXPECT_EQ(page.rows[1]->options().selected, true);
  EXPECT_TRUE(page.rows[1]->options().inExclusiveGroup);
  EXPECT_EQ(page.waiting->button().options().semanticLabel, "Checking prices…");
  EXPECT_FALSE(page.waiting->button().isEnabled());
  EXPECT_EQ(page.footer->priceText(), "$53.97");
  // rfind from position 0 matches only at the very start, so the wording is pinned and the date is
  // left open.
  EXPECT_EQ(page.footer->runsLine().rfind("Runs to ", 0), 0u) << page.footer->runsLine();
  EXPECT_TRUE(page.footer->button().isEnabled());
  screenshot("renew_pieces_dark");

  clickMiddleOf(window, *page.rows[2]);
  ASSERT_TRUE(runLoopUntil([&] { return !taps.empty(); }));
  EXPECT_EQ(taps, std::vector<BillingTerm>{BillingTerm::year});

  ui::applyPalette(theme::AppPalette::light());
  // The dark page leaves the stack here, so `page` must not be used past this line; openPieces
  // builds a new one under the light palette.
  navigator.maybePop();
  openPieces();
  screenshot("renew_pieces_light");
}

TEST_F(RenewPiecesTest, TheFooterReadsLoadingAndCountsAnExpiredPhoneFromNow) {
  models::CloudPhone expired = workPhone();
  expired.status = models::DeviceStatus::expired;
  // Expired 40 days ago. A month counted from that date would have ended 10 days ago, so the
  // expected end below is 30 days from now instead.
  expired.renews = state->clock().now() - std::chrono::hours(24 * 40);
  const RenewLength month{BillingTerm::month, 30, 1999, std::nullopt};
  // No length is given while prices load, so there is no end date to show and the line stays
  // empty.
  ui::RenewFooter loading({.phone = expired, .pricesLoading = true}, state->clock().now());
  EXPECT_EQ(loading.button().options().semanticLabel, "Checking prices…");
  EXPECT_FALSE(loading.button().isEnabled());
  EXPECT_EQ(loading.runsLine(), "");
  ui::RenewFooter chosen({.phone = expired, .length = month, .enabled = true}, state->clock().now());
  EXPECT_EQ(chosen.button().options().semanticLabel, "Renew");
  EXPECT_EQ(chosen.runsLine(),
            "Starts now, runs to " + Fmt::dateLong(state->clock().now() + std::chrono::hours(24 * 30)));
}

// A renew page as its own area builds it: it holds the checkout seat once it is shown.
std::unique_ptr<Gtk::Widget> seatRenewPage(const ui::PageArgs& args) {
  auto page = std::make_unique<Gtk::Label>("renew " + args.phoneId);
  Gtk::Label* raw = page.get();
  // The seat is taken when the label is mapped, not when it is built. The id is copied because
  // `args` need not live that long, and the raw pointer is fine since the handler hangs on the
  // label's own signal.
  raw->signal_map().connect([raw, id = args.phoneId] {
    AppShell::holdCheckoutSeat(*raw, AppShell::CheckoutKind::renew, id);
  });
  return page;
}

TEST_F(RenewPiecesTest, ThePhoneListBesideARenewPageSwitchesToAnotherPhone) {
  // The fixture left the registry empty, so the pages must be defined before the shell is built
  // from it. The renew builder is set last.
  ui::definePages();
  ui::Pages::define(PageKey::renew, seatRenewPage);
  resize(1360, 900);
  openPage(ui::Pages::build(PageKey::shell, {.tab = "phones"}));
  AppShell* shell = AppShell::current();
  ASSERT_NE(shell, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return shell->canSwapSidebar() && shell->get_mapped(); }));
  ui::Navigator& pane = *shell->paneNavigator();
  pane.push(std::make_unique<ui::PageRoute>(ui::Pages::build(PageKey::renew, {.phoneId = "ph_test"})));
  // Pushing alone does not take the seat; that happens in the map handler, so both the route and
  // the seat are waited for.
  ASSERT_TRUE(runLoopUntil([&] { return pane.current()->isShown() && shell->seatPhone() == "ph_test"; }));
  ui::CheckoutPhoneList* list = nullptr;
  // The list is looked up on each pass because it may not exist yet. The child counts as revealed
  // only once the column has fully opened.
  ASSERT_TRUE(runLoopUntil([&] {
    list = findWidget<ui::CheckoutPhoneList>(*shell->swapColumn());
    return list && list->get_mapped() && shell->swapColumn()->get_child_revealed();
  }));
  ::zelvo::test::settle(window);
  EXPECT_EQ(list->subtitle(), "Choose a phone to renew");
  const std::vector<models::CloudPhone>& phones = state->phones().devices();
  // Must hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(list->rows().size(), phones.size());
  for (std::size_t i = 0; i < phones.size(); ++i) {
    EXPECT_EQ(list->rows()[i]->phone().id, phones[i].id) << "list order";
    EXPECT_EQ(list->rows()[i]->look().selected, phones[i].id == "ph_test") << phones[i].id;
    EXPECT_EQ(list->rows()[i]->get_name(), "checkout-phone-" + phones[i].id);
  }
  screenshot("renew_pieces_phone_list");

  // The phone already shown: nothing changes.
  ui::Route* first = pane.current();
  // Captures `list` by reference, so it searches whichever list that pointer names at the time of
  // the call. An unknown id throws, which fails the test.
  auto rowOf = [&](const std::string& id) -> ui::SidebarPhoneRow& {
    for (const auto& row : list->rows()) {
      if (row->phone().id == id) return *row;
    }
    throw std::logic_error("no row for " + id);
  };
  clickMiddleOf(window, rowOf("ph_test"));
  drainLoop();
  EXPECT_EQ(pane.current(), first);
  EXPECT_EQ(shell->seatPhone(), "ph_test");

  // Another phone takes the page's place and becomes the selected one.
  clickMiddleOf(window, rowOf("ph_work"));
  // The seat alone could change with the same page in place, so a different route is required as
  // well.
  ASSERT_TRUE(runLoopUntil([&] { return shell->seatPhone() == "ph_work" && pane.current() != first; }));
  // The list is found again rather than reusing the old pointer, as the column may have built a
  // new one for the new phone.
  ASSERT_TRUE(runLoopUntil([&] {
    list = findWidget<ui::CheckoutPhoneList>(*shell->swapColumn());
    if (!list) return false;
    for (const auto& row : list->rows()) {
      if (row->phone().id == "ph_work") return row->look().selected;
    }
    return false;
  }));

  // A renamed phone shows its new name in the list.
  (*cloud.phones().find(std::string(fakecloud::kDemoAccountId), "ph_test"))["name"] = "Bench, renamed";
  // The name was changed in the service double's record only; this reload brings it into the app
  // state.
  runTask(state->phones().loadDevicesWhole());
  ASSERT_TRUE(runLoopUntil([&] {
    list = findWidget<ui::CheckoutPhoneList>(*shell->swapColumn());
    if (!list) return false;
    for (const auto& row : list->rows()) {
      if (row->phone().id == "ph_test") return row->phone().name == "Bench, renamed";
    }
    return false;
  }));
}

}  // namespace
}  // namespace zelvo::test
