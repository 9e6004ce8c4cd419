// One invoice's page over a signed-in app state of the service double: what it shows for each kind of invoice, its
// PDF saved through the save dialog with the toast of each outcome, and its way to support.
#include "ui/screens/billing/invoice_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/billing/invoice_page_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "support/fake_file_chooser.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/billing/invoice_paper.h"
#include "ui/screens/wallet/wallet_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
namespace fs = std::filesystem;

const std::string kInvoiceAccount(fakecloud::kDemoAccountId);
// The route's pattern, not a path: answers are scripted and requests looked up by it whatever the
// invoice's id, while the path really asked for stands in the request itself.
constexpr const char* kInvoicePdfRoute = "/v1/billing/invoices/{invoice}/pdf";

std::string nameOf(Gtk::Widget& widget) { return widget.get_accessible()->get_name(); }

// The texts of the labels under `widget`, in order.
std::vector<std::string> labelTexts(Gtk::Widget& widget) {
  // A label ends the descent with its own text. Other containers are walked depth first, with
  // forall so that internal children count too; a widget that is neither gives an empty list.
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return {label->get_text()};
  std::vector<std::string> texts;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->forall([&](Gtk::Widget& child) {
      for (std::string& text : labelTexts(child)) texts.push_back(std::move(text));
    });
  }
  return texts;
}

// Tests call openHost first, then open, and closePage before opening another invoice. The page
// table, the toast and the palette are shared beyond one test, so they are reset here.
class InvoiceScreenTest : public AppWindowFixture {
 protected:
  InvoiceScreenTest() { ui::Pages::clear(); }
  ~InvoiceScreenTest() override {
    ui::Toast::dismiss();
    // Handlers defined in the tests capture local vectors by reference, so none may stay in the
    // table once the test has returned.
    ui::Pages::clear();
    ui::applyPalette(theme::AppPalette::dark());
  }

  // Signed in, with a plain page to open invoices from.
  void openHost() {
    signInDemo();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // Taken before the move, which leaves `page` empty. The pointer owns nothing and is good for
    // as long as the host page is open.
    host = page.get();
    openPage(std::move(page));
  }

  // The account's invoice as the service lists it.
  api::ApiInvoice invoiceNamed(const std::string& id) {
    for (const api::ApiInvoice& invoice : runTask(state->wallet().invoices()))
      if (invoice.id() == id) return invoice;
    // A fatal assertion can't be used in a function that returns a value, so the failure is
    // recorded and an invoice with just the id lets the caller go on.
    ADD_FAILURE() << "no invoice " << id;
    return api::ApiInvoice(nlohmann::json{{"id", id}});
  }

  // Opens the invoice's page from the host, as the lists do, and waits until it is shown.
  ui::InvoiceScreen& open(const api::ApiInvoice& invoice) {
    // The task ends when the page closes, which is how closePage and the back chip test learn of
    // it. Opening again replaces the task held before.
    opened.emplace(ui::openInvoice(*host, invoice, billing::invoiceContextOf(invoice)));
    // Finding the widget isn't enough: it must be mapped and the navigator must report its page as
    // shown before a click or a screenshot can rely on its place.
    runLoopUntil([&] { return screen() && screen()->get_mapped() && navigator.current()->isShown(); });
    ::zelvo::test::settle(window);
    return *screen();
  }
  // Searches the window anew on each call and gives null when no invoice page is in it, so it also
  // serves to wait for a page's removal.
  ui::InvoiceScreen* screen() { return findWidget<ui::InvoiceScreen>(window); }
  // Needs an open() before it, as it reads `opened`. It waits for the opener's task and not for
  // the widget to leave the window; a test that needs that waits for screen() to be null.
  void closePage() {
    navigator.maybePop();
    runLoopUntil([&] { return opened->done(); });
  }
  // Any shown text satisfies it, an older toast's too, so a test dismisses the last toast before
  // it waits for the next.
  void waitForToast() { runLoopUntil([] { return !shownToastText().empty(); }); }

  TempFolder folder;
  FakeFileChooser chooser;
  Gtk::Box* host = nullptr;
  std::optional<RunningTask<void>> opened;
};

TEST_F(InvoiceScreenTest, AReceiptOfARefundableTopUpOffersARefundWithItsNote) {
  openHost();
  ui::InvoiceScreen& page = open(invoiceNamed("inv_2"));
  EXPECT_EQ(page.label(), "Wallet load · Card");
  EXPECT_EQ(labelTexts(page.header()), (std::vector<std::string>{"Receipt", "ZC-1002"}));
  ASSERT_NE(page.paper(), nullptr);
  EXPECT_EQ(page.paper()->rows().billedTo, "demo@zelvo.test") << "the paper names the account's address";
  EXPECT_EQ(page.paper()->rows().reference, "ZC-1002");
  EXPECT_EQ(nameOf(page.downloadButton()), "Download PDF");
  EXPECT_TRUE(page.downloadButton().isEnabled());
  EXPECT_EQ(nameOf(page.helpButton()), "Request a refund");
  ASSERT_NE(page.refundNote(), nullptr);
  EXPECT_EQ(std::string(page.refundNote()->get_text()), billing::kRefundNote);
  EXPECT_TRUE(page.refundNote()->get_mapped());
  EXPECT_EQ(page.playLine(), nullptr);
  screenshot("invoice_receipt_dark");
  closePage();
  ASSERT_TRUE(ui::applyPalette(theme::AppPalette::light()));
  ui::InvoiceScreen& light = open(invoiceNamed("inv_2"));
  screenshot("invoice_receipt_light");

  std::vector<ui::PageArgs> asked;
  // The fixture's constructor emptied the page table, so this recorder is what the button's action
  // reaches, and no real refund page opens.
  ui::Pages::define(ui::ActionKey::requestTopUpRefund, [&](const ui::PageArgs& args) { asked.push_back(args); });
  clickMiddleOf(window, light.helpButton());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].invoiceId, "inv_2");
  EXPECT_EQ(asked[0].cents, 1000);
  EXPECT_TRUE(asked[0].note.has_value()) << "the top-up's date, for the request's subject";

  // Once refunded the same top-up is only reported.
  closePage();
  // Refunded in full, 1000 of 1000 cents, so the help button must turn from a refund request into
  // a report and the note must go.
  cloud.billing().addInvoice(kInvoiceAccount, {{"id", "inv_back"}, {"kind", "topup"}, {"status", "refunded"},
                                        {"provider", "stripe"}, {"amount_cents", 1000},
                                        {"amount_refunded_cents", 1000}});
  ui::InvoiceScreen& refunded = open(invoiceNamed("inv_back"));
  EXPECT_EQ(nameOf(refunded.helpButton()), "Report a problem");
  EXPECT_EQ(refunded.refundNote(), nullptr);
}

TEST_F(InvoiceScreenTest, AnInvoiceIsReportedWithItsIdAndLabel) {
  openHost();
  ui::InvoiceScreen& page = open(invoiceNamed("inv_1"));
  EXPECT_EQ(labelTexts(page.header()), (std::vector<std::string>{"Invoice", "ZC-1001"}));
  EXPECT_EQ(page.label(), "1 month · Basic");
  EXPECT_EQ(nameOf(page.helpButton()), "Report a problem");
  EXPECT_EQ(page.refundNote(), nullptr);
  EXPECT_EQ(page.playLine(), nullptr);
  screenshot("invoice_purchase_dark");

  std::vector<ui::PageArgs> asked;
  ui::Pages::define(ui::ActionKey::reportInvoiceProblem, [&](const ui::PageArgs& args) { asked.push_back(args); });
  clickMiddleOf(window, page.helpButton());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].invoiceId, "inv_1");
  // The note carries the page's label here, where the refund request above carries a date.
  EXPECT_EQ(asked[0].note, "1 month · Basic");

  // The back chip closes the page, and the opener learns it.
  ASSERT_NE(page.header().backChip(), nullptr);
  // Clicked instead of calling closePage, since the chip's own way of ending the opener's task is
  // what is tested.
  clickMiddleOf(window, *page.header().backChip());
  runLoopUntil([&] { return opened->done(); });
  EXPECT_TRUE(opened->done());
}

TEST_F(InvoiceScreenTest, AGooglePlayTopUpPointsToGooglePlayUntilRefunded) {
  openHost();
  // The double makes an invoice for this credit and gives it its id; the test opens it as inv_101.
  cloud.billing().credit(kInvoiceAccount, 900, "play");
  ui::InvoiceScreen& page = open(invoiceNamed("inv_101"));
  EXPECT_EQ(nameOf(page.helpButton()), "Report a problem");
  EXPECT_EQ(page.refundNote(), nullptr);
  ASSERT_NE(page.playLine(), nullptr);
  EXPECT_TRUE(page.playLine()->get_mapped());
  EXPECT_EQ(page.playLine()->color(), theme::AppColors::textSecondary());
  screenshot("invoice_play_receipt_dark");
  closePage();

  // A part given back is enough.
  cloud.billing().addInvoice(kInvoiceAccount, {{"id", "inv_play_back"}, {"kind", "topup"}, {"status", "paid"},
                                        {"provider", "play"}, {"amount_cents", 900}, {"amount_refunded_cents", 300}});
  // 300 of 900 cents are back while the status still says paid, so the line has to go by the
  // refunded amount and not wait for the status to change.
  EXPECT_EQ(open(invoiceNamed("inv_play_back")).playLine(), nullptr);
}

TEST_F(InvoiceScreenTest, TheSavedPdfIsTheServicesUnderTheDatedName) {
  openHost();
  cloud.billing().addInvoice(kInvoiceAccount, {{"id", "inv_dated"}, {"number", "ZC-9"}, {"kind", "renewal"},
                                        {"status", "paid"}, {"amount_cents", 999}, {"at", "2025-03-05T12:00:00Z"}});
  ui::InvoiceScreen& page = open(invoiceNamed("inv_dated"));
  const fs::path target = folder.path() / "chosen.pdf";
  // The dialog's answer has to be set before the click, as the save runs through to its toast
  // without stopping for the test.
  chooser.choosePath(target);
  clickMiddleOf(window, page.downloadButton());
  waitForToast();
  EXPECT_EQ(shownToastText(), "Invoice saved");
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].mode, ChooserRequest::Mode::save);
  EXPECT_EQ(chooser.requests[0].title, "Save invoice");
  // Named by the invoice's date with no leading zero in the day. Noon UTC is still March 5 from
  // UTC-12 to UTC+11, so a zone in that range gives the same name.
  EXPECT_EQ(chooser.requests[0].suggestedName, "cloudphone-mar-5-2025.pdf");
  std::ifstream written(target, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(written), {}};
  // rfind with position 0 tests the beginning only. The second line holds this invoice's number,
  // and a file that was not written reads as an empty string and fails here.
  EXPECT_EQ(bytes.rfind("%PDF-1.4\n% ZC-9\n", 0), 0u) << "the service's own PDF";
  const auto asked = cloud.requestsTo("GET", kInvoicePdfRoute);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].header("accept"), "application/pdf");
  EXPECT_FALSE(page.saving());
  EXPECT_EQ(nameOf(page.downloadButton()), "Download PDF");
}

TEST_F(InvoiceScreenTest, EachOutcomeOfASaveIsAToast) {
  openHost();
  // An id that is no plain file name, and no date to name the file by.
  const std::string hostile = "../x/.y";
  cloud.billing().addInvoice(kInvoiceAccount, {{"id", hostile}, {"kind", "purchase"}, {"status", "open"}, {"amount_cents", 1}});
  ui::InvoiceScreen& page = open(invoiceNamed(hostile));

  struct Case {
    const char* what;
    std::optional<Answer> pdf;  // none: the double's own
    bool choose;
    std::string toast;
  };
  // Either sign of a service without PDFs is enough: the code not_implemented under a 400, or the
  // status 501 with another code. Other refusals show the service's own message. The refused cases
  // have a path chosen as well, so a dialog opened by mistake would leave a file behind.
  const std::vector<Case> cases = {
      {"cancelled", std::nullopt, false, "Invoice not saved"},
      {"no PDFs by code", Answer::error(400, "not_implemented", "No."), true, "Invoice PDFs aren't available yet"},
      {"no PDFs by status", Answer::error(501, "unknown", "No."), true, "Invoice PDFs aren't available yet"},
      {"refused", Answer::error(403, "forbidden", "Not your invoice."), true, "Not your invoice."},
      {"written", std::nullopt, true, "Invoice saved"},
  };
  for (const Case& c : cases) {
    ui::Toast::dismiss();
    chooser.requests.clear();
    // With no path chosen the dialog counts as cancelled; a path left from an earlier case would
    // turn a cancel into a save.
    chooser.chosen.reset();
    if (c.choose) chooser.choosePath(folder.path() / "saved.pdf");
    // Scripted for a single request, so a later case without an answer of its own gets the
    // double's PDF again.
    if (c.pdf) cloud.script("GET", kInvoicePdfRoute, *c.pdf, 1);
    page.save();
    waitForToast();
    EXPECT_EQ(shownToastText(), c.toast) << c.what;
    // The PDF is fetched before the dialog opens: a cancelled save has still asked for a place, a
    // refused one never gets that far.
    EXPECT_EQ(chooser.requests.size(), c.pdf ? 0u : 1u) << c.what << ": a refusal offers nothing to save";
    EXPECT_FALSE(page.saving()) << c.what;
    if (!chooser.requests.empty()) {
      // Without a date the id names the file: in ../x/.y the leading dot and both slashes become
      // underscores and the other dots stay, giving _._x_.y.
      EXPECT_EQ(chooser.requests[0].suggestedName, "cloudphone-_._x_.y.pdf");
    }
  }
  EXPECT_TRUE(fs::exists(folder.path() / "saved.pdf"));
  // The folder holds exactly one entry, so neither the cancelled save nor the refused ones left a
  // file there.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
      << "nothing else was written";
  // The slashes travel as %2F, which keeps the whole id one segment of the path.
  EXPECT_EQ(cloud.requestsTo("GET", kInvoicePdfRoute).at(0).path, "/v1/billing/invoices/..%2Fx%2F.y/pdf");
}

TEST_F(InvoiceScreenTest, ASaveUnderWayBlocksAnotherAndEndsQuietlyOnceThePageIsGone) {
  openHost();
  ui::InvoiceScreen& page = open(invoiceNamed("inv_1"));
  chooser.choosePath(folder.path() / "late.pdf");
  // The double's normal answer, held for five seconds of the virtual clock. No count is given, so
  // it serves the second save below too.
  cloud.script("GET", kInvoicePdfRoute, [&](const fakecloud::Request& request) {
    return cloud.routedAnswer(request).withDelay(5s);
  });
  clickMiddleOf(window, page.downloadButton());
  // One held answer means that the request has arrived and is waiting, so the page is certainly in
  // the middle of its save.
  runLoopUntil([&] { return cloud.heldAnswers() == 1; });
  EXPECT_TRUE(page.saving());
  EXPECT_EQ(nameOf(page.downloadButton()), "Saving…");
  EXPECT_FALSE(page.downloadButton().isEnabled());
  // Tried by method and by click: a disabled button stops just the click, so save() has to refuse
  // by itself. Draining the loop then gives a wrongly started request time to show up in the
  // count.
  page.save();
  clickMiddleOf(window, page.downloadButton());
  drainLoop();
  EXPECT_EQ(cloud.requestsTo("GET", kInvoicePdfRoute).size(), 1u) << "one save at a time";

  // Moves virtual time to the moment the answer is due, so the test doesn't really wait five
  // seconds.
  time.clock.advance(5s);
  waitForToast();
  EXPECT_EQ(shownToastText(), "Invoice saved");
  EXPECT_FALSE(page.saving());
  EXPECT_TRUE(page.downloadButton().isEnabled());

  // Started, then the page closes before the PDF arrives: no dialog, no toast.
  ui::Toast::dismiss();
  chooser.requests.clear();
  page.save();
  // The request must be under way before the page closes, or the test would cover a save that
  // never started.
  runLoopUntil([&] { return cloud.heldAnswers() == 1; });
  closePage();
  // From here on `page` refers to a widget that has left the window and must not be used.
  runLoopUntil([&] { return screen() == nullptr; });
  time.clock.advance(5s);
  runLoopUntil([&] { return cloud.heldAnswers() == 0; });
  // Lets whatever the late answer sets off run to its end; checked earlier, the absence of a
  // dialog and a toast would prove nothing.
  drainLoop();
  EXPECT_TRUE(chooser.requests.empty());
  EXPECT_EQ(shownToastText(), "");
}

TEST_F(InvoiceScreenTest, ThePageTableOpensAnInvoiceByItsId) {
  openHost();
  // The constructor cleared the table, so the wallet pages must be defined before an action can be
  // run.
  ui::defineWalletPages();
  ui::Pages::run(ui::ActionKey::openInvoice, {.from = host, .code = "inv_2"});
  // Opened through the table, the page leaves `opened` unset, so closePage can't be used and the
  // test pops and waits for the widget itself.
  runLoopUntil([&] { return screen() && screen()->get_mapped(); });
  EXPECT_EQ(screen()->invoice().number(), "ZC-1002");
  EXPECT_EQ(screen()->label(), "Wallet load · Card") << "without a label, the invoice's own";
  navigator.maybePop();
  runLoopUntil([&] { return screen() == nullptr; });

  ui::Pages::run(ui::ActionKey::openInvoice, {.from = host, .code = "inv_1", .note = "From the list"});
  runLoopUntil([&] { return screen() && screen()->get_mapped(); });
  // A note given by the opener wins over the invoice's own label, which would be "1 month ·
  // Basic".
  EXPECT_EQ(screen()->label(), "From the list");
  navigator.maybePop();
  runLoopUntil([&] { return screen() == nullptr; });

  struct Case {
    const char* what;
    std::optional<Answer> list;
    std::string toast;
  };
  // Both cases ask for the same unknown id. With the list read, the invoice is reported as gone;
  // with the read refused, the service's message is shown instead.
  const std::vector<Case> cases = {
      {"an id the account has no invoice under", std::nullopt, std::string(billing::kInvoiceGone)},
      {"a refused read", Answer::error(403, "forbidden", "Not for this account."), "Not for this account."},
  };
  for (const Case& c : cases) {
    ui::Toast::dismiss();
    if (c.list) cloud.script("GET", "/v1/billing/invoices", *c.list, 1);
    ui::Pages::run(ui::ActionKey::openInvoice, {.from = host, .code = "inv_404"});
    waitForToast();
    EXPECT_EQ(shownToastText(), c.toast) << c.what;
    // A failed lookup ends in the toast alone, and no page is opened.
    EXPECT_EQ(screen(), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace zelvo::test
