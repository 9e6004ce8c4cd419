// The wallet's activity and a phone's invoices over a signed-in app state of the service double: lines paired with
// their invoices, the kind and period filters, the rows' menus and swipes, one PDF at a time, and the asked invoice.
#include "ui/screens/billing/billing_lists.h"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/billing/wallet_activity.h"
#include "core/models/date_bounds.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/fake_file_chooser.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/route.h"
#include "ui/screens/billing/invoice_screen.h"
#include "ui/screens/wallet/wallet_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/bounded_calendar.h"
#include "ui/widgets/menu_stage.h"
#include "ui/widgets/swipe_row.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
const std::string kAccount(fakecloud::kDemoAccountId);
constexpr const char* kPdfRoute = "/v1/billing/invoices/{invoice}/pdf";

// A line without an invoice gives "-", so the result has one entry for each line and the positions
// still match.
std::vector<std::string> invoiceIdsOf(const std::vector<billing::ActivityLine>& lines) {
  std::vector<std::string> ids;
  for (const billing::ActivityLine& line : lines) ids.push_back(line.invoice ? line.invoice->id() : "-");
  return ids;
}

class BillingListsTest : public AppWindowFixture {
 protected:
  // The page registry is shared by the whole process, so it is emptied before the wallet pages are
  // defined and again in the destructor; a test that defines its own action leaves nothing to the
  // next one.
  BillingListsTest() {
    ui::Pages::clear();
    ui::defineWalletPages();
    // The double dates its ledger by the wall clock: the app's clock reads the same day.
    time.clock.advance(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() -
                                                                            time.clock.now()));
  }
  ~BillingListsTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    // The palette is also process-wide. A test that switches to light would otherwise hand that
    // palette to the tests after it.
    ui::applyPalette(theme::AppPalette::dark());
  }

  // Both screens are built from the one page key, and the arguments decide which comes back: with
  // a phoneId it is the invoices of that phone, without one the wallet's activity. The cast checks
  // that choice. The typed pointer is taken before the page is moved into the window and stays
  // usable while the page is on the navigator.
  template <class Screen>
  Screen& open(ui::PageArgs args) {
    std::unique_ptr<Gtk::Widget> page = ui::Pages::build(ui::PageKey::walletActivity, args);
    auto* screen = dynamic_cast<Screen*>(page.get());
    EXPECT_NE(screen, nullptr);
    openPage(std::move(page));
    runLoopUntil([&] { return !screen->loading(); });
    ::zelvo::test::settle(window);
    return *screen;
  }

  // Gives null both when no popup is on top and when the popup holds something else, so menuOf can
  // wait on it for the opening as well as for the closing.
  ui::detail::MenuStage* menu() {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    return route ? dynamic_cast<ui::detail::MenuStage*>(&route->content()) : nullptr;
  }
  // The labels of the menu a secondary click on `row` opens; the menu is closed again.
  std::vector<std::string> menuOf(Gtk::Widget& row) {
    const Gdk::Rectangle box = boxIn(window, row);
    buttonDownAt(window, box.get_x() + 40, box.get_y() + box.get_height() / 2, 3);
    buttonUpAt(window, box.get_x() + 40, box.get_y() + box.get_height() / 2, 3);
    runLoopUntil([&] { return menu() != nullptr; });
    std::vector<std::string> labels;
    // The labels are copied out as strings before the pop, because the rows belong to the menu
    // that is about to close. Destructive items are marked in the text, so one list comparison
    // covers wording, order and style.
    for (const auto& item : menu()->surface().content().rows)
      labels.push_back(item.label + (item.destructive ? " (destructive)" : ""));
    navigator.maybePop();
    // Waiting for the menu to go keeps the next call from reading this one in place of its own.
    runLoopUntil([&] { return menu() == nullptr; });
    return labels;
  }
  // A real drag across `row` by `fraction` of its width (negative: towards the start).
  void drag(Gtk::Widget& row, double fraction) {
    const Gdk::Rectangle box = boxIn(window, row);
    const int y = box.get_y() + box.get_height() / 2;
    // Each drag starts somewhere else: two presses on one spot read as a double click.
    const int from = box.get_x() + box.get_width() / 2 + 24 * (drags_++ % 3) - 24;
    buttonDownAt(window, from, y, 1);
    const int steps = 8;
    // The way is cut into eight moves so that the row sees a drag and not one jump: on a row 400
    // wide, a fraction of -0.45 gives -22 at the first step and -180 at the last. Draining the
    // loop lets each move be handled before the next one is sent.
    for (int step = 1; step <= steps; ++step) {
      movePointerTo(window, from + static_cast<int>(fraction * box.get_width() * step / steps), y);
      drainLoop();
    }
    buttonUpAt(window, from + static_cast<int>(fraction * box.get_width()), y, 1);
    ::zelvo::test::settle(window);
  }
  ui::InvoiceScreen* invoicePage() { return findWidget<ui::InvoiceScreen>(window); }

  TempFolder folder;
  FakeFileChooser chooser;
  // Counts the drags of one test to shift their starting points: the first begins 24 left of the
  // middle, the second on it, the third 24 right of it, then the cycle repeats.
  int drags_ = 0;
};

TEST_F(BillingListsTest, ActivityPairsMovementsWithInvoicesAndFiltersThem) {
  signInDemo();
  cloud.billing().debit(kAccount, 1999, {"renewal", "pro", "month", "Work", "p_work"});
  // Dated an hour back, this invoice is recent, so its absence from the three lines below is due
  // to its open status and not to its age.
  cloud.billing().addInvoice(kAccount, {{"id", "inv_open"}, {"kind", "topup"}, {"status", "open"},
                                        {"amount_cents", 500}, {"at", fakecloud::isoFromNow(-3600)}});
  auto& page = open<ui::WalletActivityScreen>({});
  // The renewal with its invoice, the purchase invoice standing alone, the card top-up with its receipt; the open
  // invoice documents nothing and shows nowhere.
  const std::vector<billing::ActivityLine> lines = page.shownLines();
  // The size is asserted, not just expected, because the lines are indexed right after.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].amountCents, -1999);
  ASSERT_TRUE(lines[0].invoice.has_value());
  EXPECT_EQ(lines[0].invoice->deviceId(), "p_work");
  EXPECT_EQ(invoiceIdsOf({lines[1], lines[2]}), (std::vector<std::string>{"inv_1", "inv_2"}));
  EXPECT_EQ(lines[2].id, "we_1");
  // A row is keyed by its line's id. An invoice standing alone lends its own id, while a paired
  // line keeps the id of the movement: the top-up is activity-we_1 although its invoice is inv_2.
  EXPECT_EQ(page.rowKeys(), (std::vector<std::string>{"activity-" + lines[0].id, "activity-inv_1", "activity-we_1"}));
  screenshot("wallet_activity_dark");

  EXPECT_EQ(menuOf(*page.row("activity-inv_1")),
            (std::vector<std::string>{"Open invoice", "Save PDF", "Report a problem"}));
  EXPECT_EQ(menuOf(*page.row("activity-we_1")), (std::vector<std::string>{"Open receipt", "Save PDF"}))
      << "a top-up has no problem report";

  // The filter has three states: true keeps the money coming in, false the money going out, and no
  // value keeps both. The three lines split into one top-up and two payments.
  page.chooseFilter(true);
  EXPECT_EQ(page.rowKeys(), (std::vector<std::string>{"activity-we_1"}));
  page.chooseFilter(false);
  EXPECT_EQ(page.rowKeys().size(), 2u);
  page.chooseFilter(std::nullopt);

  // A custom range of more than three months keeps its last three, with a toast.
  RunningTask<void> picking(page._pickCustom());
  // The picking task stays suspended while the sheet is open, so the test runs it alongside and
  // works the sheet itself. The sheet must be mapped before it is used.
  ui::DayRangeSheet* sheet = nullptr;
  runLoopUntil([&] { return (sheet = findWidget<ui::DayRangeSheet>(window)) != nullptr && sheet->get_mapped(); });
  const CivilTime today = TimeZone::local().civil(time.clock.now());
  sheet->editStart(true);
  // 1 January of last year lies at least a full year before today whatever day the test runs on,
  // so the range is longer than three months in every run.
  sheet->calendar().pickYear(today.year - 1);
  sheet->calendar().pickMonth(1);
  sheet->calendar().pickDay(1);
  EXPECT_EQ(sheet->range().first, (CivilTime{.year = today.year - 1, .month = 1, .day = 1}));
  sheet->confirm();
  runLoopUntil([&] { return page.period() == billing::InvoicePeriod::custom; });
  EXPECT_EQ(shownToastText(), std::string(billing::kRangeCut));
  ASSERT_TRUE(page.customRange().has_value());
  // The expected start is counted back from today's year, month and day alone, so the time of day
  // in the clock's reading does not enter the comparison.
  EXPECT_EQ(page.customRange()->first,
            billing::threeMonthsBefore(CivilTime{.year = today.year, .month = today.month, .day = today.day}));
  EXPECT_NE(page.chip(billing::customChipLabel(page.customRange())), nullptr) << "the chip names the range";
}

TEST_F(BillingListsTest, SwipesSaveOrReportAndOneDownloadRunsAtATime) {
  signInDemo();
  auto& page = open<ui::WalletActivityScreen>({});
  std::vector<ui::PageArgs> reports;
  // The recorder holds a reference to the local list above. The fixture's destructor clears the
  // registry, so the action does not outlive the test by more than that teardown.
  ui::Pages::define(ui::ActionKey::reportInvoiceProblem, [&](const ui::PageArgs& args) { reports.push_back(args); });

  // Past 30 % the start swipe reports once and the row stays; short of it nothing runs.
  drag(*page.row("activity-inv_1"), -0.45);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].invoiceId, "inv_1");
  EXPECT_EQ(reports[0].note, "1 month · Basic");
  ASSERT_NE(page.row("activity-inv_1"), nullptr);
  // The row has slid back to its place once the report was made, and it is still listed: reporting
  // takes nothing off the page.
  EXPECT_EQ(page.row("activity-inv_1")->offset(), 0);
  EXPECT_EQ(invoicePage(), nullptr) << "the swipe is no tap on the row";
  // A second real drag in the same run begins as the first did.
  drag(*page.row("activity-inv_1"), -0.45);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].invoiceId, "inv_1");
  // Back to one report, so that the later checks for one mean that nothing new was reported.
  reports.pop_back();
  ui::SwipeRow& row = *page.row("activity-inv_1");
  const double width = row.get_allocated_width();
  // Here the row's drag handlers are called directly, which gives an exact distance: a quarter of
  // the width, short of the 30 % at which the action runs.
  row.dragMoved(-0.25 * width, 0);
  EXPECT_EQ(row.offset(), -0.25 * width) << "the row follows the drag";
  row.dragEnded();
  EXPECT_EQ(reports.size(), 1u);
  // A top-up has nothing towards the start.
  ui::SwipeRow& topUp = *page.row("activity-we_1");
  topUp.dragMoved(-0.45 * width, 0);
  // With no action on that side the row does not even follow the drag, although 45 % would be far
  // enough to trigger one.
  EXPECT_EQ(topUp.offset(), 0);
  topUp.dragEnded();
  EXPECT_EQ(reports.size(), 1u);

  // The end swipe saves the PDF; a second save waits for the first.
  chooser.choosePath(folder.path() / "a.pdf");
  // The real answer is kept and merely held for five seconds of the test clock, which leaves the
  // first download under way while the second row is swiped.
  cloud.script("GET", kPdfRoute, [&](const fakecloud::Request& request) {
    return cloud.routedAnswer(request).withDelay(5s);
  });
  page.row("activity-inv_1")->dragMoved(0.45 * width, 0);
  page.row("activity-inv_1")->dragEnded();
  runLoopUntil([&] { return cloud.heldAnswers() == 1; });
  EXPECT_EQ(page.downloadingId(), "inv_1");
  page.row("activity-we_1")->dragMoved(0.45 * width, 0);
  page.row("activity-we_1")->dragEnded();
  // The loop is drained before counting, so a second request would have had its chance to go out.
  drainLoop();
  EXPECT_EQ(cloud.requestsTo("GET", kPdfRoute).size(), 1u);
  // Moving the clock releases the held answer; the row's download ends and downloadingId becomes
  // empty again.
  time.clock.advance(5s);
  runLoopUntil([&] { return !page.downloadingId(); });
  EXPECT_EQ(shownToastText(), "Invoice saved");
}

TEST_F(BillingListsTest, TheAskedInvoiceOpensOnceItIsListed) {
  signInDemo();
  auto& page = open<ui::WalletActivityScreen>({.invoiceId = "inv_1"});
  runLoopUntil([&] { return invoicePage() && invoicePage()->get_mapped(); });
  EXPECT_EQ(invoicePage()->invoice().id(), "inv_1");
  EXPECT_EQ(invoicePage()->label(), "1 month · Basic");
  navigator.maybePop();
  runLoopUntil([&] { return invoicePage() == nullptr; });
  // The same load runs again with inv_1 still among the arguments. The page remembers that it has
  // opened it, so a reload does not bring back an invoice the person has closed.
  runTask(page._load());
  drainLoop();
  EXPECT_TRUE(page.opened());
  EXPECT_EQ(invoicePage(), nullptr) << "opened once";
}

TEST_F(BillingListsTest, APhonesInvoicesLeaveOutOthersAndSumUp) {
  signInDemo();
  // Of these four movements one may be listed: the second is a purchase for p_work, while the
  // others are a renewal, a purchase for another phone and a credit. The sum is therefore 999
  // cents, shown as $9.99.
  cloud.billing().debit(kAccount, 1999, {"renewal", "pro", "month", "Work", "p_work"});
  cloud.billing().debit(kAccount, 999, {"purchase", "basic", "month", "Work", "p_work"});
  cloud.billing().debit(kAccount, 999, {"purchase", "basic", "month", "Home", "p_home"});
  cloud.billing().credit(kAccount, 5000);
  auto& page = open<ui::InvoicesScreen>({.phoneId = "p_work", .note = "Work"});
  ASSERT_TRUE(page.invoices().has_value());
  EXPECT_EQ(page.invoices()->size(), 1u) << "only its purchases: the renewal is no purchase";
  EXPECT_EQ(page.summary(), "1 invoice · $9.99");
  ASSERT_EQ(page.rowKeys().size(), 1u);
  EXPECT_EQ(menuOf(*page.row(page.rowKeys()[0])),
            (std::vector<std::string>{"Open invoice", "Save PDF", "Report a problem"}));
  screenshot("phone_invoices_dark");
  ASSERT_TRUE(ui::applyPalette(theme::AppPalette::light()));
  ::zelvo::test::settle(window);
  screenshot("phone_invoices_light");
  // The page is taken off before the next one opens; the reference to it must not be used after
  // this.
  navigator.maybePop();
  drainLoop();

  auto& none = open<ui::InvoicesScreen>({.phoneId = "p_none", .note = "Spare"});
  EXPECT_EQ(none.sentence(), std::string(billing::kNoInvoices));
  navigator.maybePop();
  drainLoop();

  cloud.script("GET", "/v1/billing/invoices", fakecloud::Answer::error(403, "forbidden", "Not for this account."), 1);
  auto& refused = open<ui::InvoicesScreen>({.phoneId = "p_work", .note = "Work"});
  // A refused read leaves the invoices without a value, which is not the same as an empty list:
  // the sentence about having no invoices stays away, and the spinner does not go on turning.
  EXPECT_FALSE(refused.invoices().has_value());
  EXPECT_FALSE(refused.sentence().has_value());
  EXPECT_FALSE(refused.showsSpinner());
  EXPECT_TRUE(refused.rowKeys().empty());
}

}  // namespace
}  // namespace zelvo::test
