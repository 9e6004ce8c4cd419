/*
 * Builds the page that shows an invoice as paper, and runs the coroutines that open such a page
 * and save its PDF. The page redraws its paper when the account's e-mail address or the clock
 * differs from what the paper was made with. A press of the download button goes through save and
 * saveRun to saveInvoicePdf, with saving_ holding off a second run meanwhile. openInvoiceWithId
 * finds the invoice in the wallet and hands it to openInvoice, which waits until the page closes.
 * The coroutines hold widgets through WidgetWatch and ask it again after a wait, because the page
 * may be gone by then.
 */
#include "ui/screens/billing/invoice_screen.h"

#include <gtkmm/viewport.h>

#include <exception>
#include <functional>
#include <variant>
#include <vector>

#include "core/api/api_exception.h"
#include "core/api/cloud_phone_api.h"
#include "core/billing/invoice_page_rules.h"
#include "core/platform/file_pickers.h"
#include "core/state/account_store.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/list_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/billing/invoice_paper.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kColumnWidth = 640;

}  // namespace

struct InvoiceScreen::Watches {
  // Empty until the selection has been made in the constructor, which is why placePaper tests it
  // before asking for the model.
  std::optional<AppScope::Selected<AccountChanged, std::string>> email;
};

InvoiceScreen::InvoiceScreen(api::ApiInvoice invoice, std::string label)
    : invoice_(std::move(invoice)), label_(std::move(label)), column_(std::make_unique<ContentColumn>(kColumnWidth)) {
  set_name("invoice-screen");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  content_.set_margin_start(24);
  content_.set_margin_end(24);
  content_.set_margin_top(24);
  content_.set_margin_bottom(32);

  const std::string number = invoice_.number();
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = billing::invoiceHeading(invoice_),
      .subtitle = number.empty() ? std::nullopt : std::optional<std::string>(number),
      .onBack = [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      }});
  header_->set_margin_bottom(20);
  content_.pack_start(*header_, false, false);
  content_.pack_start(paperSlot_, false, false);

  // Made with empty options, since setSaving below gives the button its label, icon and handler.
  // setSaving uses download_, so it has to come after this line.
  download_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{});
  download_->set_margin_top(24);
  content_.pack_start(*download_, false, false);
  setSaving(false);

  // The same rule picks the label here and the action in askForHelp, so the button's words and
  // what it does stay in step. A refundable invoice gets the note below the button; the Play line
  // is considered only for the others.
  const bool refund = billing::invoiceHelpOf(invoice_) == billing::InvoiceHelp::requestRefund;
  help_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = refund ? "Request a refund" : "Report a problem",
      .onPressed = [this] { askForHelp(); },
      .icon = refund ? nullptr : &icons::questionCircle,
      .expand = true});
  help_->set_margin_top(10);
  content_.pack_start(*help_, false, false);

  if (refund) {
    refundNote_ = std::make_unique<Gtk::Label>();
    setPlainText(*refundNote_, std::string(billing::kRefundNote),
                 AppText::bodyFace(400, 12, 17).withColor(AppColors::textMuted()), true);
    refundNote_->set_justify(Gtk::JUSTIFY_CENTER);
    refundNote_->set_xalign(0.5);
    refundNote_->set_margin_top(12);
    content_.pack_start(*refundNote_, false, false);
  } else if (billing::refundsThroughPlay(invoice_)) {
    playLine_ = std::make_unique<FactLine>(FactLine::Options{.text = std::string(billing::kPlayRefundLine),
                                                             .icon = &icons::tag,
                                                             .iconColor = AppColors::textSecondary()});
    playLine_->set_margin_top(14);
    content_.pack_start(*playLine_, false, false);
  }

  column_->add(content_);
  scroller_.add(*column_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  add(scroller_);
  show_all();

  // The paper names the account's e-mail address, known once the page stands under the app's state.
  watches_ = std::make_unique<Watches>();
  watches_->email.emplace(AppScope::select<AccountChanged>(
      *this, [](AppState& state) -> EventStream<AccountChanged>& { return state.account().changes(); },
      [](AppState& state) { return state.account().accountEmail(); }, [this] { placePaper(); }));
  placePaper();
}

InvoiceScreen::~InvoiceScreen() = default;

bool InvoiceScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

// Makes the paper anew only if the address or the clock differs from the pair in paperFor_. With
// no state the address is empty and the clock comes from clockOf, so a page built outside the
// state still has a paper, replaced once the state brings other values.
void InvoiceScreen::placePaper() {
  AppState* state = watches_ && watches_->email ? watches_->email->model() : nullptr;
  std::string email = state ? state->account().accountEmail() : std::string();
  const Clock* clock = state ? &state->clock() : &clockOf(this);
  if (paperFor_ && paperFor_->first == email && paperFor_->second == clock) return;
  // The old paper leaves the box before the assignment below destroys it.
  if (paper_) paperSlot_.remove(*paper_);
  paper_ = std::make_unique<InvoicePaper>(invoice_, email, *clock);
  paperSlot_.pack_start(*paper_, false, false);
  // The constructor's show_all does not reach a paper made later, so it is shown here.
  paper_->show();
  // The address is moved from here, so this stays after the paper has been built with it.
  paperFor_.emplace(std::move(email), clock);
}

// Changes the flag and the button together, so the button is disabled exactly while saving_ is
// true.
void InvoiceScreen::setSaving(bool saving) {
  saving_ = saving;
  download_->setOptions({.label = saving ? "Saving…" : "Download PDF",
                         .onPressed = [this] { save(); },
                         .icon = &icons::download,
                         .expand = true,
                         .enabled = !saving});
}

// The flag is set before the task is spawned, so a second call finds it and returns. The task runs
// under the state's cancellation token, or under none without a state; saveInvoicePdf then returns
// at once and saveRun enables the button again.
void InvoiceScreen::save() {
  if (saving_) return;
  setSaving(true);
  AppState* state = AppScope::read(*this);
  spawn("billing", "invoice pdf", saveRun(*this, invoice_),
        state ? state->scope().token() : CancellationToken::none());
}

// Static, with its own copy of the invoice, so that nothing after the wait reads members of a
// screen that may be gone. Any exception is kept, the button is put back if the screen still
// exists, and the exception is then thrown on to whoever runs the task.
Task<void> InvoiceScreen::saveRun(Gtk::Widget& page, api::ApiInvoice invoice) {
  WidgetWatch watch(&page);
  std::exception_ptr failure;
  try {
    co_await saveInvoicePdf(page, std::move(invoice));
  } catch (...) {
    failure = std::current_exception();
  }
  if (auto* screen = dynamic_cast<InvoiceScreen*>(watch.get())) screen->setSaving(false);
  if (failure) std::rethrow_exception(failure);
}

void InvoiceScreen::askForHelp() {
  if (billing::invoiceHelpOf(invoice_) == billing::InvoiceHelp::requestRefund) {
    PageArgs args{.from = this, .cents = invoice_.amountCents(), .invoiceId = invoice_.id()};
    // An invoice without an instant leaves the note unset; the amount and id are sent either way.
    if (const auto at = invoice_.at()) {
      AppState* state = AppScope::read(*this);
      args.note = billing::longLocalDate(*at, state ? state->clock() : clockOf(this));
    }
    Pages::run(ActionKey::requestTopUpRefund, args);
  } else {
    Pages::run(ActionKey::reportInvoiceProblem, {.from = this, .note = label_, .invoiceId = invoice_.id()});
  }
}

Task<void> openInvoice(Gtk::Widget& context, api::ApiInvoice invoice, std::string label) {
  if (!Navigator::of(context)) co_return;
  Completer<void> closed;
  // The future is taken before the completer is copied into the close callback, so both refer to
  // the same completion.
  Future<void> done = closed.future();
  pushScreen<std::monostate>(context, std::make_unique<InvoiceScreen>(std::move(invoice), std::move(label)),
                             [closed](std::optional<std::monostate>) mutable { closed.complete(); });
  try {
    co_await done;
  } catch (const Abandoned&) {
    // The navigator went with its pages: the page is closed all the same.
  }
}

Task<void> openInvoiceWithId(Gtk::Widget& context, std::string invoiceId, std::string label) {
  WidgetWatch view(&context);
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  std::optional<api::ApiInvoice> found;
  std::string refused;
  try {
    for (api::ApiInvoice& invoice : co_await state->wallet().invoices()) {
      if (invoice.id() != invoiceId) continue;
      // The loop runs over a mutable list so that the match can be moved out of it instead of
      // copied. The loop ends right after, leaving the emptied entry untouched.
      found.emplace(std::move(invoice));
      break;
    }
    if (!found) refused = std::string(billing::kInvoiceGone);
  } catch (const api::ApiException& error) {
    // A cancellation goes on to the caller; other API errors become the text of the toast below.
    if (error.isCancelled()) throw;
    refused = error.message();
  }
  Gtk::Widget* still = view.get();
  if (!still) co_return;
  if (!found) {
    Toast::show(*still, refused, Toast::warning());
    co_return;
  }
  // Read from the invoice before the next line moves it away.
  if (label.empty()) label = billing::invoiceContextOf(*found);
  co_await openInvoice(*still, std::move(*found), std::move(label));
}

Task<void> saveInvoicePdf(Gtk::Widget& context, api::ApiInvoice invoice) {
  WidgetWatch view(&context);
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  // Worked out before the download, while the state is known to be there; nothing after the wait
  // reads the state.
  const std::string name = billing::invoicePdfName(invoice, state->clock());
  std::vector<std::uint8_t> pdf;
  // Optional rather than a plain string, so that a refusal with an empty text still counts as a
  // refusal.
  std::optional<std::string> refused;
  try {
    pdf = co_await state->wallet().invoicePdf(invoice.id());
  } catch (const api::ApiException& error) {
    if (error.isCancelled()) throw;
    refused = billing::pdfRefusalText(error);
  }
  if (refused) {
    if (Gtk::Widget* still = view.get())
      Toast::show(*still, *refused, Toast::warning());
    co_return;
  }
  // With the widget gone no save dialog is opened, and the downloaded bytes are dropped.
  if (!view.get()) co_return;
  const bool written = co_await saveBytes(std::move(pdf), std::string(billing::kSaveInvoiceTitle), name);
  Gtk::Widget* still = view.get();
  if (!still) co_return;
  if (written) {
    Toast::show(*still, std::string(billing::kInvoiceSaved), {.accent = AppColors::online(), .icon = &icons::checkMark});
  } else {
    Toast::show(*still, std::string(billing::kInvoiceNotSaved),
                {.accent = AppColors::textSecondary(), .icon = &icons::closeCross});
  }
}

}  // namespace zelvo::ui
